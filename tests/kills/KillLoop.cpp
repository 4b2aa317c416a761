/*
 * Starts the kill child, waits until it prints "begin", and then either lets it finish and times
 * it or kills it after a random delay. A test first calls Complete, hands that run to Calibrate,
 * and then calls Killed repeatedly; without Calibrate the delays come from the default window of
 * 200 ms. The free functions below write test files and compare what the child left behind, by MD5
 * and by relative path.
 */
#include "kills/KillLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned long long kDefaultSeed = 20240611;

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// which for KILL_ITERATIONS means no kills.
unsigned long long EnvironmentNumber(const char* name, unsigned long long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

} // namespace

KillLoop::KillLoop(const char* name, int defaultIterations)
    : iterations_(static_cast<int>(EnvironmentNumber("KILL_ITERATIONS", static_cast<unsigned>(defaultIterations))))
{
    const unsigned long long seed = EnvironmentNumber("KILL_SEED", kDefaultSeed);
    // Each loop draws its own moments from the one seed.
    random_.seed(seed ^ std::hash<std::string>{}(name));
    std::printf("kill loop %s: seed %llu, %d kills (KILL_SEED, KILL_ITERATIONS change them)\n", name, seed,
                iterations_);
    // Flushed at once so that the seed is in the output even if the test process dies later.
    std::fflush(stdout);
    for (const char* folder : {"game", "launcher", "tmp", "home"}) {
        QDir().mkpath(Folder(folder));
    }
}

// Ends with a slash, so callers append a relative name directly, as in Launcher() +
// "Data/big.dat".
QString KillLoop::Folder(const char* name) const
{
    return QString::fromStdString(testpaths::Utf8(root_.Path())) + u'/' + QString::fromLatin1(name) + u'/';
}

KillLoop::Run KillLoop::Complete(const QStringList& arguments)
{
    return Start(arguments, std::nullopt);
}

KillLoop::Run KillLoop::Killed(const QStringList& arguments)
{
    // Both ends are included. The range follows the measured window, so one seed gives the same
    // delays only when the window is the same too.
    std::uniform_int_distribution<long long> moment(0, window_.count());
    return Start(arguments, std::chrono::microseconds(moment(random_)));
}

void KillLoop::Calibrate(const Run& complete)
{
    // Adds a tenth and keeps at least 1 ms: 40000 us becomes 44000, while 500 us gives 550 and is
    // raised to 1000.
    window_ = std::max(complete.workTime * 11 / 10, std::chrono::microseconds(1000));
    std::printf("kill window %lld us\n", static_cast<long long>(window_.count()));
    std::fflush(stdout);
}

KillLoop::Run KillLoop::Start(const QStringList& arguments, std::optional<std::chrono::microseconds> killAfter)
{
    QProcess child;
    child.setProgram(QStringLiteral(KILL_CHILD_PROGRAM));
    child.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Temporary and home folders lie in the private root, so a test can list whatever the child
    // writes there.
    environment.insert(QStringLiteral("TMPDIR"), Temp());
    environment.insert(QStringLiteral("HOME"), Home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral(".config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), Home() + QStringLiteral(".local/state"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(Home());
    // The counter rises before use, so the first run writes child-1.log and no run overwrites
    // another's log.
    const QString log =
        QString::fromStdString(testpaths::Utf8(logs_.Path())) + QStringLiteral("/child-%1.log").arg(++runs_);
    // With the diagnostics in a file, standard output carries the progress words and no unread
    // error pipe can fill up and block the child.
    child.setStandardErrorFile(log);
    child.start();
    Run run;
    if (!child.waitForStarted(10000)) {
        ADD_FAILURE() << "the kill child did not start: " << child.errorString().toStdString();
        // The untouched Run says not finished, with exit code -1.
        return run;
    }
    // Output may arrive in pieces, so the search covers all that was collected. The wait ends
    // without "begin" if the child exits or stays silent for 30 seconds.
    while (run.out.find("begin\n") == std::string::npos) {
        if (!child.waitForReadyRead(30000)) {
            break;
        }
        run.out += child.readAllStandardOutput().toStdString();
    }
    QElapsedTimer work;
    // Starting the clock here keeps the process's start-up out of both the measured time and the
    // kill delay.
    work.start();
    if (killAfter) {
        std::this_thread::sleep_for(*killAfter);
        // On Unix this is SIGKILL, which the child cannot catch to clean up. If it has already
        // ended, the kill changes nothing and the run counts as finished.
        child.kill();
    } else {
        // The step's own time, without the process's start and end.
        while (run.out.find("end\n") == std::string::npos && run.out.find("failed\n") == std::string::npos &&
               child.waitForReadyRead(60000)) {
            run.out += child.readAllStandardOutput().toStdString();
        }
        // If "end" came together with "begin", the time is close to 0; the lower limit in
        // Calibrate covers that.
        run.workTime = std::chrono::microseconds(work.nsecsElapsed() / 1000);
    }
    if (!child.waitForFinished(60000)) {
        // Ends a child that exceeds the limit so that it does not outlive the test, and waits for
        // its exit status.
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the kill child hung; its log: " << log.toStdString();
    }
    run.out += child.readAllStandardOutput().toStdString();
    // Death by a signal is not a normal exit, so a child that crashed by itself also counts as not
    // finished.
    run.finished = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = run.finished ? child.exitCode() : -1;
    // Shows the log now, because a run that ended without success or without "end" is explained
    // there.
    if (run.finished && (run.exitCode != 0 || run.out.find("end\n") == std::string::npos)) {
        std::printf("child log %s:\n%s\n", log.toStdString().c_str(), ReadBytes(log).constData());
    }
    return run;
}

std::map<QString, QByteArray> FileDigests(const QString& folder)
{
    std::map<QString, QByteArray> digests;
    const QDir base(folder);
    // Links to folders are not followed, so the walk stays below the folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        digests[base.relativeFilePath(path)] = info.isSymLink() ? QByteArray() : Md5Hex(ReadBytes(path));
    }
    return digests;
}

QByteArray Md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QByteArray RandomBytes(std::mt19937_64& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        // Takes the low byte of one draw per byte, so equal seeds and an equal order of calls give
        // equal contents.
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this function; the caller goes on, with the test marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file looks like an empty one, and so has the digest of empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WhichVersion(const QString& path, const std::map<QString, QByteArray>& versionsByName)
{
    if (!QFileInfo::exists(path)) {
        return QStringLiteral("<missing>");
    }
    const QByteArray digest = Md5Hex(ReadBytes(path));
    // If two versions have equal bytes, the name that sorts first is returned.
    for (const auto& [name, bytes] : versionsByName) {
        if (Md5Hex(bytes) == digest) {
            return name;
        }
    }
    return QStringLiteral("<torn: %1>").arg(QString::fromLatin1(digest));
}

std::vector<std::string> EntriesUnder(const QString& folder)
{
    std::vector<std::string> entries;
    const QDir base(folder);
    // Folders are listed too, so even an empty one left behind is noticed, unlike in
    // UnexpectedFiles.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.push_back(base.relativeFilePath(it.next()).toStdString());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> UnexpectedFiles(const QString& folder,
                                         const std::function<bool(const QString& relative)>& expected)
{
    std::vector<std::string> unexpected;
    // The map is sorted by path, so the result has a stable order without a sort of its own.
    for (const auto& [relative, digest] : FileDigests(folder)) {
        if (!expected(relative)) {
            unexpected.push_back(relative.toStdString());
        }
    }
    return unexpected;
}
