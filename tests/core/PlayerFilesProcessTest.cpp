// Where the real launcher keeps a player's settings and log, run as a player runs it: as a user without
// privileges, with a home of their own, in a network namespace with nothing but loopback (root makes it,
// then becomes the user "nobody").
#include "common/TestPaths.h"
#include "core/LauncherProcess.h"
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "玩家文件测试";

struct FileState
{
    mode_t mode = 0;
    uid_t owner = 0;
};

FileState StateOf(const fs::path& path)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {};
    }
    return {info.st_mode, info.st_uid};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The debug-log lines in a text, in order.
std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[Vrenn] ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

void GiveTree(const fs::path& root, const passwd& user)
{
    ::chown(root.c_str(), user.pw_uid, user.pw_gid);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ::lchown(entry.path().c_str(), user.pw_uid, user.pw_gid);
    }
}

class PlayerFilesProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nobody_ = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody_ == nullptr || !fs::exists("/usr/bin/setpriv") ||
            !fs::exists("/usr/bin/unshare")) {
            GTEST_SKIP() << "needs root, the user nobody, setpriv and unshare";
        }
        if (!fs::exists(BuiltLauncher())) {
            GTEST_SKIP() << "the launcher is not built: " << BuiltLauncher();
        }
        // The local test list: the settings named after the title are read once the list is in.
        AExecutableStructure record;
        record.sTitle = kTitle;
        record.ServerListURL = "local";
        record.sAppName = "PlayerFiles";
        program_ = PackLauncher(dir_.Path() / "launcher", record);
        fs::create_directories(runtime_ / "home");
        fs::permissions(runtime_, fs::perms::owner_all);
        GiveTree(dir_.Path(), *nobody_);
        // The temporary folder is shared, as /tmp is.
        fs::create_directory(tmp_);
        fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit);
    }

    LauncherProcess::Options Options() const
    {
        LauncherProcess::Options options;
        options.user = LauncherProcess::Options::User{nobody_->pw_uid, nobody_->pw_gid};
        options.environment = {{QStringLiteral("TMPDIR"), QString::fromStdString(tmp_.string())}};
        return options;
    }

    // Runs the launcher until it has read the settings file named after its title, then ends it.
    std::string RunUntilTheSettingsAreRead(const std::string& expectedLine)
    {
        LauncherProcess launcher(program_, runtime_, "/", Options());
        EXPECT_TRUE(launcher.WaitForLog(expectedLine)) << launcher.Log();
        launcher.Terminate();
        EXPECT_EQ(launcher.WaitForExit(), 0) << launcher.Log();
        return launcher.Log();
    }

    fs::path State() const { return runtime_ / "home" / ".local" / "state" / "Vrenn"; }
    fs::path Settings() const { return State() / (kTitle + ".ini"); }
    fs::path Log() const { return State() / (kTitle + ".log"); }

    const passwd* nobody_ = nullptr;
    testpaths::TempDir dir_;
    fs::path runtime_ = dir_.Path() / "runtime";
    fs::path tmp_ = dir_.Path() / "tmp";
    fs::path program_;
};

TEST_F(PlayerFilesProcessTest, SettingsAndLogStayInThePrivateStateFolderWhenTheTemporaryFolderGoes)
{
    // What an earlier launcher of this user left in the temporary folder.
    const fs::path old = tmp_ / (kTitle + ".ini");
    WriteFile(old, platform::Utf8ToAnsi("[客户端]\r\n默认账号=玩家甲\r\n分辨率=3\r\n"));
    ::chown(old.c_str(), nobody_->pw_uid, nobody_->pw_gid);
    ::chmod(old.c_str(), 0644);

    const std::string first = RunUntilTheSettingsAreRead("读取配置文件成功 " + Settings().string());
    EXPECT_NE(first.find("接管旧配置文件 " + old.string() + " -> " + Settings().string()), std::string::npos) << first;
    EXPECT_FALSE(fs::exists(old)) << "taken over, so gone from the old place";
    EXPECT_EQ(StateOf(State()).mode, S_IFDIR | 0700);
    EXPECT_EQ(StateOf(State()).owner, nobody_->pw_uid);
    for (const fs::path& file : {Settings(), Log()}) {
        EXPECT_EQ(StateOf(file).mode, S_IFREG | 0600) << file;
        EXPECT_EQ(StateOf(file).owner, nobody_->pw_uid) << file;
    }
    // The same lines as on standard error, from the first one, written before the title was known.
    const std::vector<std::string> firstLines = LogLines(first);
    ASSERT_FALSE(firstLines.empty());
    EXPECT_TRUE(firstLines.front().starts_with("[Vrenn] 程序启动 ")) << firstLines.front();
    EXPECT_EQ(LogLines(testpaths::ReadAll(Log())), firstLines);

    // A reboot clears the temporary folder.
    fs::remove_all(tmp_);
    const std::string second = RunUntilTheSettingsAreRead("读取配置文件成功 " + Settings().string());
    const std::string saved = testpaths::ReadAll(Settings());
    EXPECT_NE(saved.find(platform::Utf8ToAnsi("默认账号=玩家甲\r\n")), std::string::npos) << saved;
    EXPECT_NE(saved.find(platform::Utf8ToAnsi("分辨率=3\r\n")), std::string::npos) << saved;
    // The second run's lines follow the first's.
    std::vector<std::string> both = firstLines;
    for (const std::string& line : LogLines(second)) {
        both.push_back(line);
    }
    EXPECT_EQ(LogLines(testpaths::ReadAll(Log())), both);
}

TEST_F(PlayerFilesProcessTest, AnotherUsersSettingsFileInTheTemporaryFolderIsNeverRead)
{
    // Root stands for the other user: it put the file there first.
    const fs::path planted = tmp_ / (kTitle + ".ini");
    const std::string theirs = platform::Utf8ToAnsi("[客户端]\r\n默认账号=别人的账号\r\n分辨率=5\r\n");
    WriteFile(planted, theirs);
    ::chmod(planted.c_str(), 0644);

    const std::string log = RunUntilTheSettingsAreRead("读取配置文件失败 " + Settings().string());
    EXPECT_NE(log.find("忽略不属于本用户的旧配置文件 " + planted.string()), std::string::npos) << log;
    EXPECT_EQ(testpaths::ReadAll(planted), theirs) << "left as it was";
    EXPECT_EQ(StateOf(planted).owner, 0u);
    const std::string saved = testpaths::ReadAll(Settings());
    EXPECT_NE(saved.find(platform::Utf8ToAnsi("默认账号=\r\n")), std::string::npos) << saved;
    EXPECT_EQ(saved.find(platform::Utf8ToAnsi("别人的账号")), std::string::npos) << saved;
    EXPECT_EQ(StateOf(Settings()).mode, S_IFREG | 0600);
}

} // namespace
