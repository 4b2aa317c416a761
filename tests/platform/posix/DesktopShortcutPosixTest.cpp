#include "common/PrivateUserFolders.h"
#include "common/TestPaths.h"
#include "platform/DesktopShortcut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    // A missing file reads as empty text, so the searches for entry lines then fail.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

// The entry shows the name players read (the operator's title) and is kept in a file named after the
// launcher's short name.
TEST(DesktopShortcut, AnEntryOnTheDesktopAndInTheMenuWithTheProgramQuoted)
{
    testpaths::TempDir temp;
    PrivateUserFolders folders(temp.Path());
    const std::string target = "/opt/my \"games\"/$HOME/100%/a\\b/Aldra";
    ASSERT_EQ(platform::DesktopFolder(), folders.Desktop().string() + "/");
    EXPECT_EQ(platform::CreateDesktopShortcut(target, "奥德拉 演示服\\一区", "Aldra/演示"),
              platform::ShortcutResult::kCreated);

    const auto entry = folders.Desktop() / "Aldra_演示.desktop";
    const std::string text = ReadText(entry);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=奥德拉 演示服\\\\一区\nComment=奥德拉 演示服\\\\一区\n"), std::string::npos) << text;
    // Quoted: '"', '$' and '\' escaped, '%' doubled; then the string escape doubles every backslash.
    EXPECT_NE(text.find("\nExec=\"/opt/my \\\\\"games\\\\\"/\\\\$HOME/100%%/a\\\\\\\\b/Aldra\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nPath=/opt/my \"games\"/$HOME/100%/a\\\\b\n"), std::string::npos) << text;
    struct stat info = {};
    ASSERT_EQ(stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u) << "marked executable";
    EXPECT_EQ(ReadText(folders.DataHome() / "applications" / "Aldra_演示.desktop"), text);
}

TEST(DesktopShortcut, APresentShortcutIsLeftAlone)
{
    testpaths::TempDir temp;
    PrivateUserFolders folders(temp.Path());
    std::filesystem::create_directories(folders.Desktop());
    std::ofstream(folders.Desktop() / "Aldra.desktop") << "[Desktop Entry]\nExec=/elsewhere\n";
    EXPECT_EQ(platform::CreateDesktopShortcut("/games/Aldra", "奥德拉", "Aldra"),
              platform::ShortcutResult::kAlreadyPresent);
    EXPECT_EQ(ReadText(folders.Desktop() / "Aldra.desktop"), "[Desktop Entry]\nExec=/elsewhere\n");
}

TEST(DesktopShortcut, TheConfiguredDesktopFolderIsUsed)
{
    testpaths::TempDir temp;
    PrivateUserFolders folders(temp.Path());
    std::filesystem::create_directories(folders.ConfigHome());
    std::ofstream(folders.ConfigHome() / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    EXPECT_EQ(platform::DesktopFolder(), (folders.Home() / "桌面").string() + "/");
    EXPECT_EQ(platform::CreateDesktopShortcut("/games/Aldra", "奥德拉", "Aldra"), platform::ShortcutResult::kCreated);
    EXPECT_TRUE(std::filesystem::exists(folders.Home() / "桌面" / "Aldra.desktop"));
}
