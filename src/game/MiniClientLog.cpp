#include "game/MiniClientLog.h"

#include "net/QtDebugLog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <mutex>

namespace {

constexpr int kMaxWrittenLevel = 3;

struct MiniLog
{
    std::mutex lock;
    QString path = QStringLiteral("MiniClientLog.txt");
    // The first failure to open the file is told on the debug log, not every one.
    bool failureLogged = false;
};

MiniLog& TheLog()
{
    static MiniLog log;
    return log;
}

} // namespace

void WriteMiniLog(const QString& text, int level)
{
    if (level > kMaxWrittenLevel) {
        return;
    }
    const QString line = QStringLiteral("[%1] %2\n")
                             .arg(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), text);
    MiniLog& log = TheLog();
    const std::lock_guard guard(log.lock);
    QFile file(log.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!log.failureLogged) {
            log.failureLogged = true;
            DebugLogText(QStringLiteral("MiniClientLog: cannot write %1: %2").arg(log.path, file.errorString()));
        }
        return;
    }
    file.write(line.toUtf8());
}

void SetMiniLogPath(const QString& path)
{
    MiniLog& log = TheLog();
    const std::lock_guard guard(log.lock);
    log.path = path.isEmpty() ? QStringLiteral("MiniClientLog.txt") : path;
    log.failureLogged = false;
}
