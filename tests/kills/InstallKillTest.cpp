// Kills during a critical-file run: a plain file and an archive's files installed over older versions in
// the launcher folder.

#include "common/NginxServer.h"
#include "kills/KillLoop.h"
#include "update/TestZip.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A file to be installed, with its path relative to the launcher folder and "/" as separator.
// FileDigests reports paths in the same form, so Unexpected can compare them directly.
struct InstalledFile
{
    QString name;
    QByteArray oldBytes;
    QByteArray newBytes;
};

// The server holds the new versions for the whole test, while the launcher folder is put back to
// the old ones by Reset. CheckFiles judges the installed files and Unexpected looks for leftovers
// beside them.
class InstallKills : public ::testing::Test
{
protected:
    InstallKills()
    {
        // A fixed seed makes the contents the same in each run; the kill moments come from the
        // loop's own generator.
        std::mt19937_64 random(11);
        // The order counts, as the code below uses indexes: 0 is the plain file of 3 MiB, 1 and 2
        // are the archive's entries of 1 MiB each.
        files_ = {
            {QStringLiteral("Data/big.dat"), RandomBytes(random, 3 << 20), RandomBytes(random, 3 << 20)},
            // The archive's entry: x.bin is the file its digest names, and it comes first in the archive.
            {QStringLiteral("Pack/x.bin"), RandomBytes(random, 1 << 20), RandomBytes(random, 1 << 20)},
            {QStringLiteral("Pack/y.bin"), RandomBytes(random, 1 << 20), RandomBytes(random, 1 << 20)},
        };
        nginx_.WriteFile("files/big.dat", files_[0].newBytes);
        nginx_.WriteFile("files/pack.zip", {});
        WriteTestZip(nginx_.Root() / "files" / "pack.zip",
                     {{.name = "x.bin", .bytes = files_[1].newBytes}, {.name = "y.bin", .bytes = files_[2].newBytes}},
                     true);
        Reset();
    }

    void Reset()
    {
        // Removing the whole folder also takes away what a killed run left; WriteBytes creates the
        // subfolders again.
        QDir(loop_.Launcher()).removeRecursively();
        for (const InstalledFile& file : files_) {
            WriteBytes(loop_.Launcher() + file.name, file.oldBytes);
        }
    }

    QStringList Arguments() const
    {
        // After the command and the folder come two groups of five: address, MD5, archive flag,
        // target folder and file name. The archive's digest is that of x.bin, not of the zip. One
        // digest is in upper case and one folder is written with a backslash, so the child has to
        // accept these forms too.
        return {QStringLiteral("install"),
                loop_.Launcher(),
                nginx_.Url(QStringLiteral("/files/big.dat")),
                QString::fromLatin1(Md5Hex(files_[0].newBytes)).toUpper(),
                QStringLiteral("0"),
                QStringLiteral("Data"),
                QStringLiteral("big.dat"),
                nginx_.Url(QStringLiteral("/files/pack.zip")),
                QString::fromLatin1(Md5Hex(files_[1].newBytes)),
                QStringLiteral("1"),
                QStringLiteral(".\\Pack"),
                QStringLiteral("x.bin")};
    }

    // Every file is the old one or the new one, and nothing is written outside the launcher folder. Returns
    // whether every file is new.
    bool CheckFiles() const
    {
        bool allNew = true;
        for (const InstalledFile& file : files_) {
            const QString which = WhichVersion(loop_.Launcher() + file.name, {{QStringLiteral("old"), file.oldBytes},
                                                                              {QStringLiteral("new"), file.newBytes}});
            // A missing or partly written file gets neither name and fails here. The loop goes on,
            // so one call reports all the bad files.
            EXPECT_TRUE(which == QStringLiteral("old") || which == QStringLiteral("new"))
                << file.name.toStdString() << " is " << which.toStdString();
            allNew = allNew && which == QStringLiteral("new");
        }
        EXPECT_EQ(EntriesUnder(loop_.Temp()), std::vector<std::string>()) << "written outside the launcher folder";
        EXPECT_EQ(EntriesUnder(loop_.Home()), std::vector<std::string>()) << "written outside the launcher folder";
        return allNew;
    }

    std::vector<std::string> Unexpected() const
    {
        return UnexpectedFiles(loop_.Launcher(), [this](const QString& relative) {
            return std::any_of(files_.begin(), files_.end(),
                               [&](const InstalledFile& file) { return file.name == relative; });
        });
    }

    NginxServer nginx_;
    KillLoop loop_{"InstallKills", 16};
    std::vector<InstalledFile> files_;
};

TEST_F(InstallKills, EveryFileIsOldOrNewAndTheNextRunInstallsTheRest)
{
    // The undisturbed run proves that the installation works at all and supplies the time for the
    // kill window.
    const KillLoop::Run first = loop_.Complete(Arguments());
    ASSERT_TRUE(first.finished && first.exitCode == 0) << first.out;
    EXPECT_TRUE(CheckFiles());
    EXPECT_EQ(Unexpected(), std::vector<std::string>());
    loop_.Calibrate(first);
    Reset();
    int mixed = 0;
    // Stops at the first failed check instead of repeating the failure for the remaining kills.
    for (int i = 0; i < loop_.Iterations() && !HasFailure(); ++i) {
        const KillLoop::Run run = loop_.Killed(Arguments());
        const bool allNew = CheckFiles();
        // The child ended before the kill reached it, so the result must be that of a complete
        // run.
        if (run.finished) {
            EXPECT_TRUE(allNew);
            EXPECT_EQ(Unexpected(), std::vector<std::string>());
            Reset();
            continue;
        }
        // Counts kills that landed between the two installations: big.dat is new but an archive
        // file is still old.
        mixed += !allNew && WhichVersion(loop_.Launcher() + files_[0].name,
                                         {{QStringLiteral("new"), files_[0].newBytes}}) == QStringLiteral("new");
        // The next start finishes the work and takes away what the killed one left.
        const KillLoop::Run next = loop_.Complete(Arguments());
        ASSERT_TRUE(next.finished && next.exitCode == 0) << next.out;
        EXPECT_TRUE(CheckFiles()) << "the next run left files of the old version";
        // Leftovers are checked only after a run that ended by itself; a killed one may leave
        // some.
        EXPECT_EQ(Unexpected(), std::vector<std::string>());
        Reset();
    }
    // The count is printed and not checked, since it depends on timing.
    std::printf("kills with the plain file installed and the archive not yet: %d\n", mixed);
}

} // namespace
