#include "net/NetworkManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>

namespace {

QThreadStorage<QNetworkAccessManager*> g_workerManagers;

} // namespace

QNetworkAccessManager& ThreadNetworkManager()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        // Owned by the application, so that it goes before the event loop's thread data does.
        static QPointer<QNetworkAccessManager> mainManager;
        if (mainManager.isNull()) {
            mainManager = new QNetworkAccessManager(application);
        }
        return *mainManager;
    }
    if (!g_workerManagers.hasLocalData()) {
        g_workerManagers.setLocalData(new QNetworkAccessManager);
    }
    return *g_workerManagers.localData();
}
