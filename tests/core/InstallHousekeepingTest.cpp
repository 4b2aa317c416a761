/*
 * Checks how the launcher finds its home next to the game: it settles on a game folder, remembers
 * it per channel, puts a copy of itself there and makes Game.exe from a suitable program.
 * Descriptions and versions are read from small ELF files written with a note, so a test decides
 * what a file claims to be. SettleGameFolder has to run, or g_sOrenPath be set by hand, before
 * CopyLauncherIntoGameFolder, which takes its target from the run. The last test goes through the
 * same steps with the whole controller and adds the desktop shortcut.
 */
#include "core/InstallHousekeeping.h"

#include "common/ElfNotes.h"
#include "common/LogCapture.h"
#include "common/PrivateUserFolders.h"
#include "common/TestPaths.h"
#include "core/ControllerFixture.h"
#include "core/GameFolder.h"
#include "core/RegistryPath.h"
#include "platform/MachineValues.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A file that cannot be opened reads as empty text. Two equal reads therefore prove a copy only if
// the source is known to exist, as the fixture's launcher does.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Makes missing parent folders and replaces old content. The stream is a temporary that closes at
// the end of its statement, so the text can be read back on the next line.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lays down the three marks that IsGameClientFolder asks for: two folders and one file.
void MakeGameClientFolder(const fs::path& folder)
{
    fs::create_directories(folder / "mod_launcher");
    fs::create_directories(folder / "mod_tzmr");
    WriteText(folder / "libcocos2d.dll", "dll");
}

class InstallHousekeepingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The channel number goes into both names the tests look for: the default folder
        // "GameClient7" and the remembered value "Path7".
        run_.ExeInfo.nGMChannel = 7;
        fs::create_directories(launcherFolder_);
        elfnotes::WriteElfWithNote(launcherFolder_ / "launcher", "游戏登陆器", {1, 2, 0, 0});
        // The owner's execute bit is what the copy test later expects to find on the copied
        // launcher.
        fs::permissions(launcherFolder_ / "launcher", fs::perms::owner_all | fs::perms::group_read);
    }

    // Built afresh on each call, with the version read from the file itself, here 1.2.0.0. Folder
    // ends in a delimiter, so Path is a plain joining of the two texts.
    TLauncherFile Launcher() const
    {
        TLauncherFile launcher;
        launcher.Folder = Q(launcherFolder_) + QLatin1Char('/');
        launcher.FileName = QStringLiteral("launcher");
        launcher.Path = launcher.Folder + launcher.FileName;
        launcher.Version = GetFileVersionText(launcher.Path);
        return launcher;
    }

    // Absent until a value is stored, so its mere existence tells whether something was
    // remembered.
    fs::path StoreFile() const { return folders_.ConfigHome() / "Vrenn" / "registry.ini"; }

    testpaths::TempDir temp_;
    // Members are initialised in the order of declaration: temp_ must stay above this one and
    // launcherFolder_, as both take their paths from it.
    PrivateUserFolders folders_{temp_.Path()};
    TLauncherRun run_;
    fs::path launcherFolder_ = temp_.Path() / "downloads" / "my launcher";
};

} // namespace

TEST(GameFolderFunctions, CompareVersionsPartByPart)
{
    // Parts compare as numbers, so "10.0" is above "9.0". A part that is no number ranks below 0,
    // which puts "1.x" under "1.0". A differing number of parts gives -2 whatever the values, but
    // the empty text counts as one part: "2" against it gives 1, not -2.
    const struct
    {
        const char* first;
        const char* second;
        int result;
    } cases[] = {
        {"1.1.2.0", "1.1.1.9", 1},
        {"1.1.1.9", "1.1.2.0", -1},
        {"1.2.0.0", "1.2.0.0", 0},
        {"1.0", "1.0.0", -2},
        {"1.x", "1.0", -1},
        {"10.0", "9.0", 1},
        {"", "", 0},
        {"2", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.result)
            << c.first << " vs " << c.second;
    }
}

TEST(GameFolderFunctions, ListFilesMatchesTheMaskWithoutLetterCaseAndSkipsFolders)
{
    testpaths::TempDir temp;
    for (const char* name : {"Game.EXE", "tool.exe", "readme.txt", "a.exe.bak"}) {
        WriteText(temp.Path() / name, "x");
    }
    fs::create_directories(temp.Path() / "folder.exe");
    QStringList files = ListFiles(Q(temp.Path()) + QStringLiteral("/*.exe"));
    // The order of the listing is not part of the promise, so it is sorted before comparing.
    // "a.exe.bak" stays out because the mask must match the whole name.
    files.sort();
    EXPECT_EQ(files, (QStringList{Q(temp.Path() / "Game.EXE"), Q(temp.Path() / "tool.exe")}));
    EXPECT_TRUE(ListFiles(Q(temp.Path()) + QStringLiteral("/missing/*.exe")).isEmpty());
}

TEST(GameFolderFunctions, AGameClientFolderNeedsAllThreeMarks)
{
    testpaths::TempDir temp;
    const QString folder = Q(temp.Path()) + QLatin1Char('/');
    EXPECT_FALSE(IsGameClientFolder(folder));
    fs::create_directories(temp.Path() / "mod_launcher");
    fs::create_directories(temp.Path() / "mod_tzmr");
    EXPECT_FALSE(IsGameClientFolder(folder));
    fs::create_directories(temp.Path() / "libcocos2d.dll");
    EXPECT_FALSE(IsGameClientFolder(folder)) << "the dll must be a file";
    // The directory has to go first, or no file of that name could be written in its place.
    fs::remove(temp.Path() / "libcocos2d.dll");
    WriteText(temp.Path() / "libcocos2d.dll", "x");
    EXPECT_TRUE(IsGameClientFolder(folder));
}

TEST_F(InstallHousekeepingTest, ALauncherInsideTheGameUsesItsOwnFolderAndTouchesNothing)
{
    MakeGameClientFolder(launcherFolder_);
    LogCapture log;
    // True means that the launcher already lives inside the game. In the tests below, where it has
    // to use a separate folder, the result is false.
    EXPECT_TRUE(SettleGameFolder(run_, Launcher()));
    EXPECT_EQ(run_.g_sOrenPath, Launcher().Folder);
    EXPECT_FALSE(fs::exists(StoreFile())) << "neither read nor written";
    EXPECT_TRUE(log.Has("当前路径是游戏客户端 当前文件名(launcher) 当前路径(" + Launcher().Folder.toStdString() + ")"));
}

TEST_F(InstallHousekeepingTest, WithoutARememberedFolderTheDefaultIsCreatedRememberedAndFilled)
{
    LogCapture log;
    EXPECT_FALSE(SettleGameFolder(run_, Launcher()));
    const QString expected = Launcher().Folder + QStringLiteral("GameClient7/");
    EXPECT_EQ(run_.g_sOrenPath, expected);
    EXPECT_TRUE(fs::is_directory(expected.toStdString()));
    EXPECT_EQ(platform::ReadMachineValue("\\SOFTWARE\\REZudevo\\ExePath", "Path7", platform::MachineValueKind::kText),
              expected.toStdString());
    CopyLauncherIntoGameFolder(run_, Launcher(), QStringLiteral("Aldra"));
    const fs::path copy = expected.toStdString() + "Aldra";
    EXPECT_EQ(ReadText(copy), ReadText(launcherFolder_ / "launcher"));
    EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_exec) != fs::perms::none) << "still executable";
    EXPECT_TRUE(log.HasInOrder(
        {"当前路径不是游戏客户端 当前文件名(launcher) 当前路径(" + Launcher().Folder.toStdString() + ")", "目录不存在 ",
         "创建目录 " + expected.toStdString(), "当前登陆器版本信息 1.2.0.0", "复制登陆器文件"}));
    // The launcher's copy is the only entry allowed, so a temporary file left over from copying
    // would fail here.
    for (const auto& entry : fs::directory_iterator(expected.toStdString())) {
        EXPECT_EQ(entry.path().filename(), "Aldra") << "nothing half-written is left beside it";
    }

    // The next start finds the remembered folder; a stale one is replaced by the default.
    run_.g_sOrenPath.clear();
    EXPECT_FALSE(SettleGameFolder(run_, Launcher()));
    EXPECT_EQ(run_.g_sOrenPath, expected);
    ASSERT_TRUE(WriteRegistryPath(1, kGameFolderKey, QStringLiteral("Path7"), QStringLiteral("  /gone/away/  ")));
    SettleGameFolder(run_, Launcher());
    EXPECT_EQ(run_.g_sOrenPath, expected);
    QString remembered;
    // The stale entry must be replaced in the store too, not only in the run, otherwise each later
    // start would meet the missing folder again.
    EXPECT_TRUE(ReadRegistryPath(1, kGameFolderKey, QStringLiteral("Path7"), remembered));
    EXPECT_EQ(remembered, expected);
}

TEST_F(InstallHousekeepingTest, AnExistingCopyIsReplacedOnlyWhenOlderOrNoLauncher)
{
    const struct
    {
        const char* description;
        std::array<std::uint16_t, 4> version;
        bool replaced;
    } cases[] = {
        {"游戏登陆器", {1, 1, 9, 9}, true},
        {"游戏登陆器", {1, 2, 0, 0}, false},
        {"游戏登陆器", {1, 3, 0, 0}, false},
        {"game Module", {1, 3, 0, 0}, true},
        {"", {0, 0, 0, 0}, true},
    };
    run_.g_sOrenPath = Q(temp_.Path() / "game") + QLatin1Char('/');
    fs::create_directories(temp_.Path() / "game");
    const fs::path target = temp_.Path() / "game" / "Aldra";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        elfnotes::WriteElfWithNote(target, c.description, c.version);
        std::ofstream(target, std::ios::binary | std::ios::app) << "old copy";
        const std::string before = ReadText(target);
        CopyLauncherIntoGameFolder(run_, Launcher(), QStringLiteral("Aldra"));
        EXPECT_EQ(ReadText(target) == ReadText(launcherFolder_ / "launcher"), c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(ReadText(target), before);
        }
    }
    // A version of another number of parts compares as -2: the copy stays.
    WriteText(target, "not a program");
    TLauncherFile launcher = Launcher();
    launcher.Version = QStringLiteral("1.2");
    elfnotes::WriteElfWithNote(target, "游戏登陆器", {1, 0, 0, 0});
    LogCapture log;
    CopyLauncherIntoGameFolder(run_, launcher, QStringLiteral("Aldra"));
    EXPECT_TRUE(log.Has("登陆器文件信息 游戏登陆器 1.0.0.0 -2"));
    EXPECT_TRUE(log.Has("无需更新登陆器文件"));

    // The description is the file's own text: a place marker in it stays text in the log line.
    elfnotes::WriteElfWithNote(target, "%1 工具", {1, 0, 0, 0});
    LogCapture marked;
    CopyLauncherIntoGameFolder(run_, launcher, QStringLiteral("Aldra"));
    // Filling the line with chained QString::arg calls would put the version in place of the
    // description's own "%1"; the texts have to be inserted in one go.
    EXPECT_TRUE(marked.Has("登陆器文件信息 %1 工具 1.0.0.0 -2"));
}

TEST_F(InstallHousekeepingTest, GameExeIsTheFirstGameModuleProgram)
{
    const fs::path game = temp_.Path() / "game";
    fs::create_directories(game);
    // Neither of the first two files may be taken: one has no description, the other a different
    // one. The third qualifies although its ending is in capitals.
    WriteText(game / "Readme.exe", "no version");
    elfnotes::WriteElfWithNote(game / "Other.exe", "another tool", {1, 0, 0, 0});
    elfnotes::WriteElfWithNote(game / "client.EXE", "game Module", {2, 0, 0, 0});
    const QString folder = Q(game) + QLatin1Char('/');

    LogCapture log;
    EnsureGameProgram(folder);
    EXPECT_EQ(ReadText(game / "Game.exe"), ReadText(game / "client.EXE"));
    EXPECT_TRUE(log.HasContaining("备份游戏主程序  " + folder.toStdString() + "client.EXE 复制到 "));

    // Present and right: left alone, even when another "game Module" comes along.
    elfnotes::WriteElfWithNote(game / "newer.exe", "game Module", {3, 0, 0, 0});
    const std::string before = ReadText(game / "Game.exe");
    EnsureGameProgram(folder);
    EXPECT_EQ(ReadText(game / "Game.exe"), before);

    // Only the first of two is taken: with the list's own order, whichever comes first wins and the
    // second leaves no trace.
    fs::remove(game / "Game.exe");
    LogCapture second;
    EnsureGameProgram(folder);
    int copies = 0;
    for (const std::string& line : second.Stop()) {
        // Searching backwards from position 0 can match only at the start of the line, so this
        // counts lines that begin with the text.
        copies += line.rfind("备份游戏主程序", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(copies, 1);
    // Either program may have won, so the description is compared and not the bytes.
    EXPECT_EQ(GetFileDescription(Q(game / "Game.exe")), QStringLiteral("game Module"));

    // Without any: nothing is made.
    const fs::path empty = temp_.Path() / "empty";
    fs::create_directories(empty);
    EnsureGameProgram(Q(empty) + QLatin1Char('/'));
    EXPECT_FALSE(fs::exists(empty / "Game.exe"));
}

// The whole start-up sequence through the controller: the shortcut step and its flag.
TEST_F(ControllerTest, TheSequenceMakesTheShortcutOnlyWhenTheOperatorAllowsIt)
{
    Start();
    RunStartupSequence();
    const QString game = launcherFolder_ + QStringLiteral("GameClient7/");
    EXPECT_EQ(controller_->LauncherRun().g_sOrenPath, game);
    EXPECT_TRUE(QFile::exists(game + QStringLiteral("TestLauncher")));
    const fs::path desktop = userFolders_->Desktop() / "TestLauncher.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    // The shortcut must start the copy in the game folder, not the downloaded original. The path
    // stands in quotes so that spaces in it do not split the command.
    EXPECT_NE(ReadText(desktop).find("Exec=\"" + game.toStdString() + "TestLauncher\""), std::string::npos);
    // Players read the title; the file keeps the short name.
    EXPECT_NE(ReadText(desktop).find("\nName=测试登陆器\n"), std::string::npos) << ReadText(desktop);

    // A present shortcut stays as it is.
    WriteText(desktop, "mine");
    Restart();
    RunStartupSequence();
    EXPECT_EQ(ReadText(desktop), "mine");

    // The operator turned it off: none is made.
    fs::remove(desktop);
    // The applications entry from the earlier runs lies under this folder. Left in place, it would
    // make the check for its absence fail without anything new being made.
    fs::remove_all(userFolders_->DataHome());
    Restart();
    // Set after Restart, which brings a new controller, and before the sequence that reads the
    // flag.
    controller_->ServerInfo().CreateShortCut = false;
    LogCapture log;
    RunStartupSequence();
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(userFolders_->DataHome() / "applications" / "TestLauncher.desktop"));
    // The step writes its line even when the flag is off, so this text in a log is no proof that a
    // shortcut was made.
    EXPECT_TRUE(log.HasInOrder({"uHomePath (" + launcherFolder_.toStdString() + ")",
                                "创建快捷方式  ExeName(" + game.toStdString() + "TestLauncher) Title(TestLauncher)"}));
}
