#include "core/Termination.h"

#include <QCoreApplication>

#include <atomic>

namespace {
std::atomic<bool> g_terminationRequested{false};
}

void RequestTermination()
{
    g_terminationRequested = true;
    // Queued, so that the loop ends as soon as it runs, whether it runs already or starts later; start-up
    // checks the flag as well for requests made before the application object exists.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

bool TerminationRequested()
{
    return g_terminationRequested;
}

void ClearTerminationRequest()
{
    g_terminationRequested = false;
}
