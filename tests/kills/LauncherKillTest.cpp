// Kills during the launcher's own replacement: the new launcher is downloaded into the launcher folder and
// renamed over the running one, and a waiting shell starts it once the old process has ended.

#include "common/NginxServer.h"
#include "kills/KillLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kLauncher = QStringLiteral("launcher");
const QString kStarted = QStringLiteral("started.log");

// A launcher as a shell script: the new one notes that it started, in its own folder (its working folder);
// the padding after "exit" makes the download long enough to be killed in.
QByteArray LauncherScript(const char* word, qsizetype padding)
{
    QByteArray script =
        QByteArrayLiteral("#!/bin/sh\nprintf '%s\\n' ") + word + " >> " + kStarted.toUtf8() + "\nexit 0\n#";
    std::mt19937_64 random(3);
    return script + RandomBytes(random, padding).toHex().left(padding) + '\n';
}

class LauncherKills : public ::testing::Test
{
protected:
    LauncherKills()
    {
        nginx_.WriteFile("launcher/new-launcher", new_);
        Reset();
    }

    void Reset()
    {
        QDir(loop_.Launcher()).removeRecursively();
        WriteBytes(loop_.Launcher() + kLauncher, old_);
        QFile::setPermissions(loop_.Launcher() + kLauncher,
                              QFile::permissions(loop_.Launcher() + kLauncher) | QFile::ExeOwner);
    }

    QStringList Arguments() const
    {
        return {QStringLiteral("launcher"),
                loop_.Launcher(),
                nginx_.Url(QStringLiteral("/launcher/new-launcher")),
                kLauncher,
                QString::fromLatin1(Md5Hex(new_)),
                QStringLiteral("0"),
                loop_.Launcher() + kLauncher};
    }

    // The launcher is the old one or the new one, never missing or torn; only the new one starts, and
    // nothing is written outside the launcher folder. Returns whether it is the new one.
    bool CheckLauncher() const
    {
        const QString which =
            WhichVersion(loop_.Launcher() + kLauncher, {{QStringLiteral("old"), old_}, {QStringLiteral("new"), new_}});
        EXPECT_TRUE(which == QStringLiteral("old") || which == QStringLiteral("new")) << which.toStdString();
        EXPECT_EQ(EntriesUnder(loop_.Temp()), std::vector<std::string>()) << "written outside the launcher folder";
        EXPECT_EQ(EntriesUnder(loop_.Home()), std::vector<std::string>()) << "written outside the launcher folder";
        const bool isNew = which == QStringLiteral("new");
        if (isNew) {
            EXPECT_TRUE(QFileInfo(loop_.Launcher() + kLauncher).isExecutable());
        } else {
            EXPECT_FALSE(QFileInfo::exists(loop_.Launcher() + kStarted)) << "something started the old launcher";
        }
        return isNew;
    }

    // The new launcher noted its start (the shell waits for the old process, which has ended).
    bool NewLauncherStarted(std::chrono::milliseconds within) const
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadBytes(loop_.Launcher() + kStarted) == "new\n") {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<std::string> Unexpected() const
    {
        return UnexpectedFiles(loop_.Launcher(),
                               [](const QString& relative) { return relative == kLauncher || relative == kStarted; });
    }

    NginxServer nginx_;
    KillLoop loop_{"LauncherKills", 16};
    QByteArray old_ = LauncherScript("old", 1 << 20);
    QByteArray new_ = LauncherScript("new", 6 << 20);
};

TEST_F(LauncherKills, TheLauncherIsOldOrNewAndTheNextStartReplacesIt)
{
    const KillLoop::Run first = loop_.Complete(Arguments());
    ASSERT_TRUE(first.finished && first.exitCode == 0) << first.out;
    EXPECT_TRUE(CheckLauncher());
    EXPECT_TRUE(NewLauncherStarted(std::chrono::seconds(10)));
    EXPECT_EQ(Unexpected(), std::vector<std::string>());
    loop_.Calibrate(first);
    Reset();
    int replacedBeforeTheKill = 0;
    for (int i = 0; i < loop_.Iterations() && !HasFailure(); ++i) {
        const KillLoop::Run run = loop_.Killed(Arguments());
        if (CheckLauncher()) {
            // Killed after the rename: the shell may or may not have been started; if it was, it starts the new
            // launcher. The work is done either way.
            replacedBeforeTheKill += !run.finished;
            if (run.finished) {
                EXPECT_TRUE(NewLauncherStarted(std::chrono::seconds(10)));
            } else {
                NewLauncherStarted(std::chrono::seconds(1));
            }
        } else {
            // The next start of the old launcher replaces it and takes away what the killed one left.
            const KillLoop::Run next = loop_.Complete(Arguments());
            ASSERT_TRUE(next.finished && next.exitCode == 0) << next.out;
            EXPECT_TRUE(CheckLauncher()) << "the next start did not replace the launcher";
            EXPECT_TRUE(NewLauncherStarted(std::chrono::seconds(10)));
        }
        EXPECT_EQ(Unexpected(), std::vector<std::string>());
        Reset();
    }
    std::printf("kills after the launcher was replaced: %d\n", replacedBeforeTheKill);
}

} // namespace
