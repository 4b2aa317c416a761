// The settings file in the user's private state folder, and what becomes of one that earlier launchers
// left in the temporary folder.
#include "common/LogCapture.h"
#include "common/PrivateUserFolders.h"
#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"
#include "core/ClientSettings.h"
#include "core/SettingsFile.h"
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

const QString kTitle = QStringLiteral("存档测试");

// Returns the type bits along with the permissions, so a private file compares as S_IFREG | 0600.
// lstat looks at a link itself, and a path that cannot be read gives 0.
mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

void WriteAnsi(const fs::path& path, const std::string& utf8)
{
    std::ofstream(path, std::ios::binary) << platform::Utf8ToAnsi(utf8);
}

fs::path PathOf(const QString& path)
{
    return fs::path(path.toStdString());
}

// The order of the members matters: tmp_ is built from dir_, and TMPDIR takes its value from tmp_.
// The fixture does not create tmp_, so a test that puts a file there has to make the folder first.
class PlayerFilesTest : public ::testing::Test
{
protected:
    fs::path Old() const { return tmp_ / (kTitle.toStdString() + ".ini"); }
    fs::path New() const { return folders_.StateFolder() / (kTitle.toStdString() + ".ini"); }

    testpaths::TempDir dir_;
    fs::path tmp_ = dir_.Path() / "tmp";
    ScopedEnvironment tmpVariable_{"TMPDIR", tmp_.c_str()};
    PrivateUserFolders folders_{dir_.Path()};
};

TEST_F(PlayerFilesTest, SettingsAreSavedInThePrivateStateFolderForTheUserAlone)
{
    // Under this mask a folder made with default rights would get 0755 and a file 0644, so the
    // 0700 and 0600 checked below must come from the saving code. The old mask is put back because
    // it belongs to the whole process.
    const mode_t oldMask = ::umask(022);
    const QString path = SettingsFilePath(kTitle);
    EXPECT_EQ(PathOf(path), New());
    // Both kinds of slash become an underscore.
    EXPECT_EQ(PathOf(SettingsFilePath(QStringLiteral("服/务\\器"))), folders_.StateFolder() / "服_务_器.ini")
        << "a title cannot lead out of the folder";
    TClientSettings settings;
    settings.DefaultAccount = QStringLiteral("玩家一");
    settings.ResolutionIndex = 4;
    EXPECT_TRUE(SaveSettingsFile(path, settings));
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(folders_.StateFolder()), S_IFDIR | 0700);
    EXPECT_EQ(ModeOf(New()), S_IFREG | 0600);

    TClientSettings read;
    EXPECT_TRUE(LoadSettingsFile(path, read));
    EXPECT_EQ(read.DefaultAccount, QStringLiteral("玩家一"));
    EXPECT_EQ(read.ResolutionIndex, 4);
}

TEST_F(PlayerFilesTest, TheUsersOwnFileInTheTemporaryFolderIsTakenOverOnce)
{
    fs::create_directory(tmp_);
    // The leading remark and the CRLF line ends would be lost or changed if the settings were
    // parsed and written anew; the byte comparison below relies on them.
    const std::string earlier = "; 旧登陆器\r\n[客户端]\r\n默认账号=老玩家\r\n分辨率=2\r\n";
    WriteAnsi(Old(), earlier);
    ::chmod(Old().c_str(), 0644);

    LogCapture log;
    TClientSettings settings;
    EXPECT_TRUE(LoadSettingsFile(SettingsFilePath(kTitle), settings));
    EXPECT_TRUE(log.Has("接管旧配置文件 " + Old().string() + " -> " + New().string()));
    EXPECT_EQ(settings.DefaultAccount, QStringLiteral("老玩家"));
    EXPECT_EQ(settings.ResolutionIndex, 2);
    EXPECT_FALSE(fs::exists(Old()));
    EXPECT_EQ(testpaths::ReadAll(New()), platform::Utf8ToAnsi(earlier)) << "moved as it was";
    EXPECT_EQ(ModeOf(New()), S_IFREG | 0600);

    // An earlier launcher run once more leaves another one: the file in the state folder holds.
    WriteAnsi(Old(), "[客户端]\r\n默认账号=又一个\r\n");
    // Starts from empty settings, so the account found must come from the file in the state
    // folder.
    TClientSettings again;
    EXPECT_TRUE(LoadSettingsFile(SettingsFilePath(kTitle), again));
    EXPECT_EQ(again.DefaultAccount, QStringLiteral("老玩家"));
    EXPECT_TRUE(fs::exists(Old()));
}

// Another user may put a file under the launcher's name in the shared temporary folder first (or a link to
// a file of theirs); it is never read, and stays where it is.
TEST_F(PlayerFilesTest, WhatIsNotTheUsersOwnInTheTemporaryFolderIsIgnored)
{
    fs::create_directory(tmp_);
    const fs::path theirs = dir_.Path() / "theirs.ini";
    WriteAnsi(theirs, "[客户端]\r\n默认账号=别人\r\n");
    // The link and its target both belong to the running user, so here it is being a link that
    // gets the file refused, not its owner.
    std::vector<std::function<void()>> plants{[&] { fs::create_symlink(theirs, Old()); }};
    // Giving a file to another user takes root; without it the link is the one case run.
    if (const passwd* nobody = ::getpwnam("nobody"); ::geteuid() == 0 && nobody != nullptr) {
        plants.push_back([&, nobody] {
            WriteAnsi(Old(), "[客户端]\r\n默认账号=别人\r\n");
            ASSERT_EQ(::chown(Old().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        });
    }
    for (const auto& plant : plants) {
        // Removes the link and not its target, and does nothing on the first round. With the link
        // still there, the second plant would write through it into theirs.ini.
        fs::remove(Old());
        plant();
        LogCapture log;
        TClientSettings settings;
        EXPECT_FALSE(LoadSettingsFile(SettingsFilePath(kTitle), settings));
        EXPECT_TRUE(log.Has("忽略不属于本用户的旧配置文件 " + Old().string()));
        EXPECT_TRUE(settings.DefaultAccount.isEmpty());
        EXPECT_FALSE(fs::exists(New()));
        // symlink_status looks at the link itself, so this checks that the entry stayed, not that
        // its target exists.
        EXPECT_TRUE(fs::exists(fs::symlink_status(Old())));
    }
}

} // namespace
