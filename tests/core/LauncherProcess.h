#pragma once

#include "launcherrecord/ExecutableRecord.h"

#include <QProcess>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The built launcher.
std::filesystem::path BuiltLauncher();

// A copy of the built launcher packed with the record, the skin package (none: empty) and the operator's
// public keys (none: a copy without keys), written as "launcher" in the folder.
std::filesystem::path PackLauncher(const std::filesystem::path& folder, const AExecutableStructure& record,
                                   const std::vector<std::uint8_t>& skin = {},
                                   std::span<const Ed25519PublicKey> trustKeys = {});

// One running launcher with its log (standard error). Runs offscreen unless told otherwise, with the
// test's own runtime and user folders (its home is "home" in the runtime folder, its settings and log go to
// home/.local/state/Vrenn), in an empty network namespace when we may make one and the test does not run in
// one of its own already.
class LauncherProcess
{
public:
    struct Options
    {
        // Variables set on top of the test's environment (a DISPLAY, a TMPDIR, ...).
        std::map<QString, QString> environment;
        // In a namespace with nothing but loopback; off when the peers the launcher must reach live in the
        // test's own private network.
        bool ownNetwork = true;
        // Runs as this user rather than as the test's (root): the namespace is made first, then the user
        // taken (setpriv), as a player's launcher runs without privileges. The launcher, the runtime folder
        // and the home folder must be theirs to use.
        struct User
        {
            uid_t uid;
            gid_t gid;
        };
        std::optional<User> user;
    };

    LauncherProcess(const std::filesystem::path& program, const std::filesystem::path& runtime,
                    const std::filesystem::path& workingFolder, const Options& options);
    LauncherProcess(const std::filesystem::path& program, const std::filesystem::path& runtime,
                    const std::filesystem::path& workingFolder)
        : LauncherProcess(program, runtime, workingFolder, Options{})
    {}
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    // Waits until `count` log lines contain `part`.
    bool WaitForLog(const std::string& part, size_t count = 1);
    // The log so far, without waiting: for a test that runs its own event loop meanwhile (its peers live
    // in it).
    const std::string& LogSoFar();
    size_t Occurrences(const std::string& part) const;
    // Waits for the end; gives the exit code, or -1 when it did not end in time or crashed.
    int WaitForExit();
    void Kill();
    void Terminate();

    pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
    const std::string& Log() const { return log_; }

    static constexpr std::chrono::seconds kPatience{60};

private:
    QProcess process_;
    std::string log_;
};
