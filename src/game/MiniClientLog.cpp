#include "game/MiniClientLog.h"

#include "net/DateTimeText.h"
#include "net/QtDebugLog.h"

#include <QDateTime>
#include <QFile>

#include <mutex>

namespace {

constexpr int kMaxWrittenLevel = 3;

// The file stays open between lines and is flushed by FlushMiniLog (the processing thread does so after
// every cycle, that is every few milliseconds): a client that repeats a request many times a second makes
// as many lines, and opening the file or writing to the system for each of them would cost more than the
// request itself. The date and time text is made once per second for the same reason.
struct MiniLog
{
    std::mutex lock;
    QString path = QStringLiteral("MiniClientLog.txt");
    QFile file;
    qint64 stampSecond = -1;
    QByteArray stamp;
    // The first failure to open the file is told on the debug log, not every one.
    bool failureLogged = false;
};

MiniLog& TheLog()
{
    static MiniLog log;
    return log;
}

const QByteArray& Stamp(MiniLog& log)
{
    // The local time of day is costly to work out; the second it starts is not.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != log.stampSecond) {
        log.stampSecond = second;
        log.stamp = DateTimeText().toUtf8();
    }
    return log.stamp;
}

} // namespace

void WriteMiniLog(const QString& text, int level)
{
    if (level > kMaxWrittenLevel) {
        return;
    }
    MiniLog& log = TheLog();
    const std::lock_guard guard(log.lock);
    if (!log.file.isOpen()) {
        log.file.setFileName(log.path);
        if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (!log.failureLogged) {
                log.failureLogged = true;
                DebugLogText(
                    QStringLiteral("MiniClientLog: cannot write %1: %2").arg(log.path, log.file.errorString()));
            }
            return;
        }
    }
    QByteArray line;
    line.reserve(text.size() * 3 + 32);
    line.append('[').append(Stamp(log)).append("] ").append(text.toUtf8()).append('\n');
    log.file.write(line);
}

void FlushMiniLog()
{
    MiniLog& log = TheLog();
    const std::lock_guard guard(log.lock);
    if (log.file.isOpen()) {
        log.file.flush();
    }
}

void SetMiniLogPath(const QString& path)
{
    MiniLog& log = TheLog();
    const std::lock_guard guard(log.lock);
    log.file.close();
    log.path = path.isEmpty() ? QStringLiteral("MiniClientLog.txt") : path;
    log.failureLogged = false;
}
