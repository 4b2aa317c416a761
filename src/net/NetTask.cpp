#include "net/NetTask.h"

#include <QEventLoop>

void TNetTask::RunAndWait()
{
    QEventLoop loop;
    bool done = false;
    connect(this, &TNetTask::Finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    Start();
    if (!done && !announced_) {
        loop.exec();
    }
}

bool TNetTask::MarkStarted()
{
    if (started_) {
        return false;
    }
    started_ = true;
    return true;
}

void TNetTask::Announce()
{
    if (announcing_) {
        return;
    }
    announcing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            announced_ = true;
            emit Finished();
        },
        Qt::QueuedConnection);
}
