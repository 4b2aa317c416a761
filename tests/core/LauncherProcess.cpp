/*
 * Packs a copy of the built launcher into a folder and runs it as a child process for the tests
 * that need the real program. The constructor prepares the environment and the command line and
 * starts the process. From then on its standard error goes into log_ piece by piece, whenever a
 * waiting or reading method drains the pipe, and searches look at log_ alone. The destructor ends
 * a process that is still running.
 */
#include "core/LauncherProcess.h"

#include "support/ByteSource.h"

#include <QProcessEnvironment>

#include <unistd.h>

#include <csignal>
#include <fstream>

namespace fs = std::filesystem;

fs::path BuiltLauncher()
{
    return LAUNCHER_PROGRAM;
}

fs::path PackLauncher(const fs::path& folder, const AExecutableStructure& record, const std::vector<std::uint8_t>& skin,
                      std::span<const Ed25519PublicKey> trustKeys)
{
    // Read once per test program: the static keeps the bytes of the first call for later packs.
    static const std::vector<std::uint8_t> launcher = ReadWholeFile(BuiltLauncher().string());
    const auto packed = PackExecutable(launcher, skin, record, trustKeys);
    fs::create_directories(folder);
    const fs::path path = folder / "launcher";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement. Linux refuses to execute a file that is still open for writing.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

LauncherProcess::LauncherProcess(const fs::path& program, const fs::path& runtime, const fs::path& workingFolder,
                                 const Options& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The web page control refuses to start as root inside its own sandbox.
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    // What the launcher remembers for the machine and its desktop shortcut stay inside the test.
    const QString home = QString::fromStdString((runtime / "home").string());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    // Comes last so that a test's value replaces a default above, such as "xcb" for "offscreen".
    for (const auto& [name, value] : options.environment) {
        environment.insert(name, value);
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    process_.setReadChannel(QProcess::StandardError);
    QStringList command{QString::fromStdString(program.string())};
    // Each wrapper goes in front of the command, which gives unshare, setpriv, launcher. The order
    // matters: making the namespace needs root, which setpriv gives up. Both programs replace
    // themselves with the next one, so Pid() stays the launcher's.
    if (options.user) {
        command = QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=%1").arg(options.user->uid),
                              QStringLiteral("--regid=%1").arg(options.user->gid), QStringLiteral("--clear-groups"),
                              QStringLiteral("--")} +
                  command;
    }
    if (options.ownNetwork && ::geteuid() == 0 && fs::exists("/usr/bin/unshare")) {
        command = QStringList{QStringLiteral("/usr/bin/unshare"), QStringLiteral("-n"), QStringLiteral("--")} + command;
    }
    process_.start(command.front(), command.mid(1));
    process_.waitForStarted(30000);
}

LauncherProcess::~LauncherProcess()
{
    // Without a running process the id is 0, and kill(0, ...) would signal the test's own process
    // group.
    if (process_.state() != QProcess::NotRunning) {
        ::kill(Pid(), SIGTERM);
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
}

bool LauncherProcess::WaitForLog(const std::string& part, size_t count)
{
    // The count covers the whole log since the start, so a test waiting for a repeated line must
    // ask for a higher count.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        log_ += process_.readAllStandardError().toStdString();
        if (Occurrences(part) >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline || process_.state() == QProcess::NotRunning) {
            // The last lines may have arrived between the read above and the end of the process,
            // so the pipe is drained once more before the answer.
            log_ += process_.readAllStandardError().toStdString();
            return Occurrences(part) >= count;
        }
        process_.waitForReadyRead(100);
    }
}

const std::string& LauncherProcess::LogSoFar()
{
    log_ += process_.readAllStandardError().toStdString();
    return log_;
}

size_t LauncherProcess::Occurrences(const std::string& part) const
{
    size_t count = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa", at 0 and 2. The part must not be
    // empty, as the search moves on by its length.
    for (size_t at = log_.find(part); at != std::string::npos; at = log_.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

int LauncherProcess::WaitForExit()
{
    if (!process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(kPatience).count()))) {
        return -1;
    }
    log_ += process_.readAllStandardError().toStdString();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void LauncherProcess::Kill()
{
    ::kill(Pid(), SIGKILL);
    process_.waitForFinished(30000);
}

void LauncherProcess::Terminate()
{
    ::kill(Pid(), SIGTERM);
}
