/*
 * Publishes RAR archives built in memory on the fixture's web server, runs update entries against
 * them, and checks the files below the base folder and the status texts. InstallArchive carries
 * the tests that need just one complete run of an entry. The others drive a TUpdateTool step by
 * step, first Download and then UnpackFiles, or go through a TUpdateManager to see how the staging
 * folder is handled.
 */
#include "directory/ServerInfo.h"
#include "update/RarWriter.h"
#include "update/UpdateFixture.h"
#include "update/UpdateManager.h"

#include <QDir>
#include <QFileInfo>

namespace {

using Kind = RarEntry::Kind;

class ArchiveInstallTest : public UpdateFixture
{
protected:
    // Publishes the archive and runs an archive entry for it; the statuses tell how it went.
    void InstallArchive(const QByteArray& archive, const QString& path = QStringLiteral("Data"))
    {
        nginx_.WriteFile("files/pack.rar", archive);
        // Statuses of an earlier run would otherwise shift the positions that the tests read.
        statuses_.clear();
        TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/files/pack.rar")), QStringLiteral("a.txt"));
        // Set for RAR archives too: the flag marks a package to be unpacked, whatever its format.
        item.Zip = true;
        item.Path = path;
        // Not the digest of the old a.txt: the entry is fetched.
        item.Code = Md5Of("the new a.txt");
        // The tool is a temporary and is destroyed at the end of this statement, before the caller
        // looks at the files.
        MakeTool(item)->Execute();
    }
};

TEST_F(ArchiveInstallTest, Rar4AndRar5ArchivesAreInstalledWithTheirFolders)
{
    // "sub" has its own folder entry and a backslash in the file name below it. "deep/er" has no
    // entry, so both levels must be created from the path of c.txt.
    const QList<RarEntry> entries = {
        {"a.txt", "first file"},
        {"sub", {}, Kind::Folder},
        {"sub\\b.txt", "second file"},
        {"deep/er/c.txt", "third file"},
    };
    for (const auto& [what, archive] :
         {std::pair{"RAR 4", WriteRar4(entries)}, std::pair{"RAR 5", WriteRar5(entries)}}) {
        SCOPED_TRACE(what);
        WriteAll(Base(QStringLiteral("Data/a.txt")), "old");
        InstallArchive(archive);
        EXPECT_EQ(statuses_.last(), QStringLiteral("更新完成：a.txt"));
        EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/a.txt"))), QByteArray("first file"));
        EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/sub/b.txt"))), QByteArray("second file"));
        EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/deep/er/c.txt"))), QByteArray("third file"));
        // Clears the folder so that files installed from the RAR 4 archive cannot pass for those
        // of RAR 5.
        QDir(Base(QStringLiteral("Data"))).removeRecursively();
    }
}

TEST_F(ArchiveInstallTest, HostileArchivesInstallNothing)
{
    // The harmless a.txt comes first in each list and must not be installed either. The hostile
    // entry has to stay last, because the loop below recognises the link case by its last entry.
    const struct
    {
        const char* what;
        QList<RarEntry> entries;
    } cases[] = {
        {"parent folder", {{"a.txt", "ok"}, {"..\\..\\escaped.txt", "evil"}}},
        {"parent folder, slashes", {{"a.txt", "ok"}, {"sub/../../escaped.txt", "evil"}}},
        {"absolute", {{"a.txt", "ok"}, {"/tmp/escaped.txt", "evil"}}},
        {"drive letter", {{"a.txt", "ok"}, {"C:\\escaped.txt", "evil"}}},
        {"link", {{"a.txt", "ok"}, {"link", "/etc", Kind::Link}}},
    };
    for (const auto& c : cases) {
        for (const bool rar5 : {false, true}) {
            // The link case runs with the RAR 4 writer alone.
            if (rar5 && c.entries.last().kind == Kind::Link) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + (rar5 ? " RAR 5" : " RAR 4"));
            WriteAll(Base(QStringLiteral("Data/a.txt")), "old");
            InstallArchive(rar5 ? WriteRar5(c.entries) : WriteRar4(c.entries));
            EXPECT_EQ(statuses_.last(), QStringLiteral("更新失败：a.txt"));
            EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/a.txt"))), QByteArray("old"));
            // Looks at the base folder as well as at Data: from Data, sub/../../escaped.txt would
            // land right beside it. A staging folder left behind would show here too.
            EXPECT_EQ(QDir(Base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("Data")});
            EXPECT_EQ(QDir(Base(QStringLiteral("Data"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("a.txt")});
            EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped.txt")));
        }
    }
}

TEST_F(ArchiveInstallTest, ADamagedArchiveInstallsNothingAndSaysSo)
{
    QByteArray archive = WriteRar4({{"a.txt", "new contents"}});
    // Half the archive is published, so the download succeeds and the damage comes to light on
    // unpacking.
    archive.truncate(archive.size() / 2);
    WriteAll(Base(QStringLiteral("Data/a.txt")), "old");
    InstallArchive(archive);
    // Exactly two statuses may follow the first two. The success text comes first, and the failure
    // must have the last word.
    EXPECT_EQ(statuses_.mid(2), (QStringList{QStringLiteral("更新完成：a.txt"), QStringLiteral("更新失败：a.txt")}));
    EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/a.txt"))), QByteArray("old"));
}

TEST_F(ArchiveInstallTest, UnpackFilesListsWithoutInstalling)
{
    nginx_.WriteFile("files/pack.rar", WriteRar5({{"x/one.txt", "1"}, {"two.txt", "2"}}));
    TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/files/pack.rar")), QStringLiteral("two.txt"));
    item.Zip = true;
    std::unique_ptr<TUpdateTool> tool = MakeTool(item);
    // Download has to run first, since UnpackFiles works on the file it fetched.
    ASSERT_TRUE(tool->Download());
    const QStringList files = tool->UnpackFiles();
    // The names are appended to ExtractDir without a separator, so ExtractDir must end in one. The
    // order is that of the archive.
    EXPECT_EQ(files, (QStringList{tool->ExtractDir + QStringLiteral("x/one.txt"),
                                  tool->ExtractDir + QStringLiteral("two.txt")}));
    EXPECT_EQ(ReadAll(files.at(0)), QByteArray("1"));
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("two.txt"))));
    // The unpacked files outlive the call, since the test has just read one of them, so it removes
    // the folder itself.
    QDir(tool->ExtractDir).removeRecursively();
}

} // namespace

namespace {

TEST_F(ArchiveInstallTest, TheFileTheDigestNamesGoesInLastSoThatAnUnfinishedArchiveIsFetchedAgain)
{
    // a.txt comes first in the archive, but b.txt cannot be put in place (a folder stands there).
    WriteAll(Base(QStringLiteral("Data/a.txt")), "old a");
    // A folder with something in it cannot be replaced by a file, so installing b.txt fails.
    QDir().mkpath(Base(QStringLiteral("Data/b.txt/inside")));
    nginx_.WriteFile("files/pack.rar", WriteRar5({{"a.txt", "the new a.txt"}, {"b.txt", "the new b.txt"}}));
    TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/files/pack.rar")), QStringLiteral("a.txt"));
    item.Zip = true;
    item.Path = QStringLiteral("Data");
    item.Code = Md5Of("the new a.txt");
    std::unique_ptr<TUpdateTool> tool = MakeTool(item);

    EXPECT_THROW(tool->Execute(), TUpdateError);

    // The digest in Code belongs to a.txt. Had a.txt been put in place first, the digest would
    // match from then on and the missing b.txt would go unnoticed. With a.txt held back, the entry
    // still counts as outdated.
    EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/a.txt"))), QByteArray("old a"));
    EXPECT_TRUE(MakeTool(item)->NeedUpdate());
}

TEST_F(ArchiveInstallTest, AManagerRunDownloadsAndUnpacksInsideTheLauncherFolderAndClearsWhatAKilledRunLeft)
{
    const QString staging = Base(QStringLiteral(".update-staging/"));
    // Stands for what a killed run left. The progress callback checks that it is gone while the
    // new download is still under way.
    WriteAll(staging + QStringLiteral("tmpLEFT.part"), "half a download");
    nginx_.WriteFile("files/pack.rar", WriteRar5({{"a.txt", "the new a.txt"}}));
    TServerInfo info;
    TUpdateItem& item = *info.UpdateItems.Add();
    item.Url = nginx_.Url(QStringLiteral("/files/pack.rar"));
    item.FileName = QStringLiteral("a.txt");
    item.Zip = true;
    item.Code = Md5Of("the new a.txt");
    TUpdateManager manager(info);
    manager.BaseDir = Base();
    QStringList temporaries;
    manager.OnProgress = [&](const TUpdateItem&, qint64, qint64) {
        // Noted during the run, because the staging folder that holds the temporary file no longer
        // exists once Run has returned.
        temporaries << manager.Tool->TempFile;
        EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("tmpLEFT.part")));
    };

    manager.Run(TutDownType::dtSystem);

    EXPECT_EQ(ReadAll(Base(QStringLiteral("a.txt"))), QByteArray("the new a.txt"));
    // Without a single progress call the checks in the callback would not have run, and first()
    // needs an element.
    ASSERT_FALSE(temporaries.isEmpty());
    EXPECT_TRUE(temporaries.first().startsWith(staging)) << temporaries.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(staging));
}

} // namespace
