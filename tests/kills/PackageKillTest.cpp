// Kills during a mod package update: the patch package is downloaded with resumption into the game folder
// and unpacked over older versions of its files.

#include "common/NginxServer.h"
#include "kills/KillLoop.h"
#include "update/TestZip.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kPackage = QStringLiteral("mod_tzmr_patch.zip");
const QString kMainPackage = QStringLiteral("mod_tzmr.zip");
const QString kVersionFile = QStringLiteral("mod_tzmr_version.txt");
const QByteArray kOldVersion = R"({"version":"1.0"})";
const QByteArray kNewVersion = R"({"version":"2.0"})";

struct PackageFile
{
    QString name;
    // Empty: the file is new with this package.
    QByteArray oldBytes;
    QByteArray newBytes;
};

class PackageKills : public ::testing::Test
{
protected:
    // A game folder with version 1.0 of the files (or none at all, for a first install), and the operator's
    // version 2.0 with a patch package of `files` files of `fileBytes` bytes each; the full package holds the
    // same files.
    void Publish(int files, qsizetype fileBytes, bool firstInstall = false)
    {
        firstInstall_ = firstInstall;
        std::mt19937_64 random(7);
        files_.push_back({QStringLiteral("Game.exe"), "old game program", RandomBytes(random, 4096)});
        for (int i = 0; i < files; ++i) {
            files_.push_back({QStringLiteral("Data/map%1.bin").arg(i), RandomBytes(random, fileBytes),
                              RandomBytes(random, fileBytes)});
        }
        files_.push_back({QStringLiteral("Data/new.txt"), {}, "a file new with the patch"});
        std::vector<TestZipEntry> entries;
        for (const PackageFile& file : files_) {
            entries.push_back({.name = file.name.toUtf8(), .bytes = file.newBytes});
        }
        packages_[kMainPackage] = PublishPackage(kMainPackage, entries);
        // The patch of a first install changes only the program: the full package brings the rest.
        if (firstInstall) {
            entries.resize(1);
        }
        packages_[kPackage] = PublishPackage(kPackage, entries);
        if (firstInstall) {
            for (PackageFile& file : files_) {
                file.oldBytes.clear();
            }
        }
        nginx_.WriteFile("mods/" + kVersionFile.toStdString(), kNewVersion);
        ResetGame();
    }

    QByteArray PublishPackage(const QString& name, const std::vector<TestZipEntry>& entries)
    {
        const std::filesystem::path package = nginx_.Root() / "mods" / name.toStdString();
        nginx_.WriteFile("mods/" + name.toStdString(), {});
        WriteTestZip(package, entries, true);
        return ReadBytes(QString::fromStdString(package.string()));
    }

    void ResetGame()
    {
        QDir(loop_.Game()).removeRecursively();
        QDir().mkpath(loop_.Game());
        for (const PackageFile& file : files_) {
            if (!file.oldBytes.isEmpty()) {
                WriteBytes(loop_.Game() + file.name, file.oldBytes);
            }
        }
        if (!firstInstall_) {
            WriteBytes(loop_.Game() + kVersionFile, kOldVersion);
        }
    }

    QStringList Arguments(const QString& base) const
    {
        return {QStringLiteral("package"), loop_.Game(), nginx_.Url(base), QStringLiteral("?v=2")};
    }

    // Every file is the old one or the new one; the version copy says 2.0 only when every file is new.
    // Returns whether the update is complete.
    bool CheckFiles() const
    {
        bool allNew = true;
        for (const PackageFile& file : files_) {
            std::map<QString, QByteArray> versions{{QStringLiteral("new"), file.newBytes}};
            if (!file.oldBytes.isEmpty()) {
                versions[QStringLiteral("old")] = file.oldBytes;
            }
            const QString which = WhichVersion(loop_.Game() + file.name, versions);
            if (which == QStringLiteral("<missing>") && file.oldBytes.isEmpty()) {
                allNew = false;
                continue;
            }
            EXPECT_TRUE(which == QStringLiteral("old") || which == QStringLiteral("new"))
                << file.name.toStdString() << " is " << which.toStdString();
            allNew = allNew && which == QStringLiteral("new");
        }
        const QString version = WhichVersion(
            loop_.Game() + kVersionFile, {{QStringLiteral("old"), kOldVersion}, {QStringLiteral("new"), kNewVersion}});
        const bool noCopyYet = firstInstall_ && version == QStringLiteral("<missing>");
        EXPECT_TRUE(version == QStringLiteral("old") || version == QStringLiteral("new") || noCopyYet)
            << version.toStdString();
        EXPECT_TRUE(version != QStringLiteral("new") || allNew) << "the version copy says 2.0 before the files are";
        // The package is whole or absent; its partial file is the start of it.
        for (const auto& [name, bytes] : packages_) {
            const QString package = loop_.Game() + name;
            if (QFileInfo::exists(package)) {
                EXPECT_EQ(Md5Hex(ReadBytes(package)), Md5Hex(bytes)) << "a torn package";
            }
            const QByteArray partial = ReadBytes(package + QStringLiteral(".part"));
            EXPECT_TRUE(bytes.startsWith(partial)) << "the partial package is not the start of the package";
        }
        // Nothing outside the game folder.
        EXPECT_EQ(EntriesUnder(loop_.Temp()), std::vector<std::string>());
        EXPECT_EQ(EntriesUnder(loop_.Home()), std::vector<std::string>());
        return allNew && version == QStringLiteral("new");
    }

    // After a run that finished: the update is complete and what killed runs left is gone.
    void CheckComplete() const
    {
        EXPECT_TRUE(CheckFiles()) << "a complete run left the update unfinished";
        EXPECT_EQ(UnexpectedFiles(loop_.Game(), [this](const QString& relative) { return UpdateFile(relative); }),
                  std::vector<std::string>());
    }

    // The game's files, the version copy and the packages.
    bool UpdateFile(const QString& relative) const
    {
        return relative == kVersionFile || relative == kPackage || relative == kMainPackage ||
               std::any_of(files_.begin(), files_.end(),
                           [&](const PackageFile& file) { return file.name == relative; });
    }

    // A kill may leave the package's partial file, files being unpacked and the version copy being written,
    // each beside its target.
    bool Leftover(const QString& relative) const
    {
        static const QRegularExpression versionTemporary(QStringLiteral("^mod_tzmr_version\\.txt\\.tmp\\d+-\\d+$"));
        return relative == kPackage + QStringLiteral(".part") || relative == kMainPackage + QStringLiteral(".part") ||
               relative == kMainPackage + QStringLiteral(".unpacking") ||
               relative.endsWith(QStringLiteral(".unpack")) || versionTemporary.match(relative).hasMatch();
    }

    void RunLoop(const QString& base)
    {
        const KillLoop::Run first = loop_.Complete(Arguments(base));
        ASSERT_TRUE(first.finished && first.exitCode == 0) << first.out;
        CheckComplete();
        loop_.Calibrate(first);
        ResetGame();
        for (int i = 0; i < loop_.Iterations() && !HasFailure(); ++i) {
            const qint64 partialBefore = QFileInfo(loop_.Game() + kPackage + QStringLiteral(".part")).size();
            const std::string logBefore = nginx_.AccessLog();
            const KillLoop::Run run = loop_.Killed(Arguments(base));
            if (partialBefore > 0 &&
                nginx_.AccessLog()
                        .substr(logBefore.size())
                        .find("range=\"bytes=" + std::to_string(partialBefore) + "-\"") != std::string::npos) {
                ++resumed_;
            }
            if (run.finished) {
                ASSERT_EQ(run.exitCode, 0) << run.out;
                CheckComplete();
                ResetGame();
                continue;
            }
            if (CheckFiles()) {
                ++killedDone_;
                ResetGame();
                continue;
            }
            const auto left = [this](const QString& suffix) {
                return QFileInfo::exists(loop_.Game() + kPackage + suffix) ||
                       QFileInfo::exists(loop_.Game() + kMainPackage + suffix);
            };
            if (left(QStringLiteral(".part"))) {
                ++killedDownloading_;
            } else if (left(QString())) {
                ++killedUnpacking_;
            }
            EXPECT_EQ(
                UnexpectedFiles(loop_.Game(),
                                [this](const QString& relative) { return Leftover(relative) || UpdateFile(relative); }),
                std::vector<std::string>());
        }
        std::printf("kills: %d while downloading, %d while unpacking, %d after the update\n", killedDownloading_,
                    killedUnpacking_, killedDone_);
        // The next start completes the work, going on from what the last kill left.
        const qint64 partial = QFileInfo(loop_.Game() + kPackage + QStringLiteral(".part")).size();
        const std::string logBefore = nginx_.AccessLog();
        const KillLoop::Run last = loop_.Complete(Arguments(base));
        ASSERT_TRUE(last.finished && last.exitCode == 0) << last.out;
        CheckComplete();
        if (partial > 0) {
            EXPECT_NE(
                nginx_.AccessLog().substr(logBefore.size()).find("range=\"bytes=" + std::to_string(partial) + "-\""),
                std::string::npos)
                << "the download did not go on from the partial package of " << partial << " bytes";
            ++resumed_;
        }
    }

    NginxServer nginx_;
    KillLoop loop_{::testing::UnitTest::GetInstance()->current_test_info()->name(), 14};
    std::vector<PackageFile> files_;
    std::map<QString, QByteArray> packages_;
    bool firstInstall_ = false;
    int resumed_ = 0;
    int killedDownloading_ = 0;
    int killedUnpacking_ = 0;
    int killedDone_ = 0;
};

TEST_F(PackageKills, DuringTheDownloadEveryKilledDownloadGoesOnFromItsPartialFile)
{
    // Paced, the download takes most of the step, so that most kills land inside it.
    Publish(3, 256 * 1024);
    RunLoop(QStringLiteral("/paced/mods/"));
    std::printf("downloads resumed: %d\n", resumed_);
    EXPECT_GT(resumed_, 0) << "no kill landed inside the download";
}

TEST_F(PackageKills, DuringTheUnpackEveryFileIsOldOrNewAndTheNextRunFinishes)
{
    // A fast download and many files to unpack: the kills spread over the whole step.
    Publish(24, 256 * 1024);
    RunLoop(QStringLiteral("/mods/"));
}

} // namespace

namespace {

TEST_F(PackageKills, DuringAFirstInstallTheNextRunInstallsEveryFile)
{
    // No Game.exe yet: the full package comes first, Game.exe at its head.
    Publish(24, 256 * 1024, true);
    RunLoop(QStringLiteral("/mods/"));
}

} // namespace
