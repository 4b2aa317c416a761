#include "core/Startup.h"

#include "core/ClientApp.h"
#include "core/ExeInfo.h"
#include "core/PlayerFiles.h"
#include "core/Termination.h"
#include "net/DateTimeText.h"
#include "net/NetTask.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// Raise requests of other launchers arrive on the listener's thread; the window is raised on its own.
std::unique_ptr<platform::RaiseListener> ListenForRaiseRequests(IStartupWindows& windows)
{
    try {
        return std::make_unique<platform::RaiseListener>([&windows] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&windows] {
                    DebugLog("另一个登陆器请求唤起窗口");
                    windows.RaiseMainForm();
                },
                Qt::QueuedConnection);
        });
    } catch (const std::runtime_error& error) {
        DebugLog(std::string("无法接收唤起请求: ") + error.what());
        return nullptr;
    }
}

// SIGTERM and friends end the loop, so that shut-down runs and the socket file goes away.
std::unique_ptr<QSocketNotifier> EndLoopOnTerminationSignal()
{
    const int fd = platform::WatchTerminationSignals();
    if (fd < 0) {
        return nullptr;
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        platform::DrainTerminationSignals();
        DebugLog("收到结束信号");
        QCoreApplication::quit();
    });
    return notifier;
}

} // namespace

void SettleWorkingFolder()
{
    const std::string own = platform::ExecutableFolder();
    if (own.empty() || platform::CurrentFolder() == own) {
        return;
    }
    if (platform::SetCurrentFolder(own)) {
        DebugLog("当前目录 " + own);
    } else {
        DebugLog("无法进入目录 " + own);
    }
}

int RunLauncher(IStartupWindows& windows)
{
    DebugLog("程序启动 " + DateTimeText().toStdString());

    // An unreadable record leaves it empty: the title is then empty and the loop ends as soon as it starts.
    AExecutableStructure record;
    ReadExeInfo(record);
    const QString title = QString::fromStdString(record.sTitle);
    const std::string mutexName = platform::InstanceMutexName(record.sTitle);

    platform::InstanceLock instance(mutexName);
    if (instance.GetState() == platform::InstanceLock::State::HeldElsewhere) {
        const int raised = platform::RaiseRunningLaunchers();
        DebugLog("登陆器已在运行 (" + mutexName + "), 唤起 " + std::to_string(raised) + " 个登陆器窗口");
        return 0;
    }
    if (instance.GetState() == platform::InstanceLock::State::Failed) {
        DebugLog("无法建立单实例锁, 不受保护地运行: " + instance.Error());
    }
    // Only the launcher that runs writes the log file: a second one would rotate it under the first.
    StartPlayerLogFile(title);

    windows.CheckColorDepth();

    // From here on a stop request must run the shut-down: the controller that comes next reads the settings
    // at once and saves them at shut-down, and the raise socket after it must be removed.
    auto signalNotifier = EndLoopOnTerminationSignal();

    // The application controller (TuClientApp): created after the colour-depth check and before the
    // windows, held through g_AppIntf and released first at shut-down.
    auto app = std::make_shared<TuClientApp>(title);
    g_AppIntf = app;

    auto listener = ListenForRaiseRequests(windows);
    windows.SetApplicationTitle(title);
    SettleWorkingFolder();
    // From here on the window's thread never waits for a transfer.
    MarkWindowThread();
    windows.CreateWindows(title, *app);

    if (TerminationRequested()) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    const int loopResult = QCoreApplication::exec();

    // Shut-down: nobody may raise a window that is going away.
    listener.reset();
    signalNotifier.reset();
    // The controller saves its settings while the window it reads them from still exists.
    g_AppIntf.reset();
    app.reset();
    windows.DestroyWindows();
    return TerminationRequested() ? 1 : loopResult;
}
