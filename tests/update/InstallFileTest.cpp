/*
 * Installs real files in a temporary folder and checks both outcomes: a replaced target that keeps
 * its execute bit, and a thrown TUpdateError that leaves the target as it was. InstallStagingPath
 * names the intermediate file, so the tests can plant a leftover there or look for one afterwards.
 */
#include "update/InstallFile.h"

#include "update/UpdateFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TEST(InstallFile, TakesOverWhatAKilledInstallLeftAndKeepsTheTargetsPermissions)
{
    testpaths::TempDir folder;
    const QString base = QString::fromStdString(folder.Path().string()) + u'/';
    const QString source = base + QStringLiteral("download");
    const QString target = base + QStringLiteral("Data/game.sh");
    WriteAll(source, "new program");
    WriteAll(target, "old program");
    // The bit is added to the old target alone, so finding it after the install shows that the
    // target's permissions outlived its content.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    WriteAll(InstallStagingPath(target), "half of a new prog");

    InstallFile(source, target);

    EXPECT_EQ(ReadAll(target), QByteArray("new program"));
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner);
    // Hidden entries are listed as well, so a staging file whose name starts with a dot would also
    // show.
    EXPECT_EQ(QDir(base + QStringLiteral("Data")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("game.sh")});
}

TEST(InstallFile, AFailureLeavesTheTargetAndNoStagingFile)
{
    testpaths::TempDir folder;
    const QString base = QString::fromStdString(folder.Path().string()) + u'/';
    const QString source = base + QStringLiteral("download");
    WriteAll(source, "new");
    // A folder holds the target's name: the rename cannot replace it.
    const QString target = base + QStringLiteral("taken");
    QDir().mkpath(target + QStringLiteral("/inside"));

    EXPECT_THROW(InstallFile(source, target), TUpdateError);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_FALSE(QFileInfo::exists(InstallStagingPath(target)));
    EXPECT_THROW(InstallFile(base + QStringLiteral("missing"), base + QStringLiteral("other")), TUpdateError);
}

} // namespace
