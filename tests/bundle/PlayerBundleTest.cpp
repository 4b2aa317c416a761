#include "common/EventWait.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "common/VirtualDisplay.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The player bundle from the documented commands (cmake --install, launcher-skin, launcher-pack,
// launcher-bundle), unpacked from its archive and run in a clean Debian 12 system that has no Qt: the
// window shows, the page comes from the operator's web server, and the launcher's copy in the game folder
// runs as well once the unpacked bundle is gone. Everything runs as root, without the web engine's sandbox
// switch in the environment, as an operator trying the launcher would.
//
// The release build and the clean system are made by the test command (scripts/test.sh) before the tests
// run, since making the system downloads Debian's packages; the test only uses them.

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// The demo skin's window and its web page control (demo/skin/demo.txt); the launcher centres the window.
constexpr int kWindowWidth = 867;
constexpr int kWindowHeight = 461;
constexpr int kPageLeft = 276;
constexpr int kPageTop = 80;
constexpr int kPageWidth = 560;
constexpr int kPageHeight = 226;
constexpr int kPort = 18080;
// The notice page's own colour, which nothing else on the screen has.
constexpr QRgb kPageColour = qRgb(0x33, 0x66, 0xcc);
constexpr auto kPatience = 120s;

// A folder the test command made, or where it makes it by default; the test command names it in the
// environment, and then a missing folder is a failure, not a skip.
struct Prerequisite
{
    fs::path path;
    bool required = false;
};

Prerequisite FromTestCommand(const char* variable, const fs::path& fallback)
{
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        return {value, true};
    }
    return {fallback, false};
}

std::string ReadText(const fs::path& path)
{
    return testpaths::ReadAll(path);
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

ProgramRun RunLong(const fs::path& program, const std::vector<std::string>& arguments)
{
    return RunProgram(program, arguments, {.timeout = 300s});
}

std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.insert(fs::relative(entry.path(), folder).generic_string());
        }
    }
    return files;
}

// One run of a program in the clean system (tests/bundle/run-in-clean-system.sh), its output collected.
class CleanSystemRun
{
public:
    CleanSystemRun(const fs::path& tree, const fs::path& player, const std::string& display, const std::string& program,
                   const fs::path& nginxConf, const fs::path& nginxPrefix)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(LAUNCHER_TESTS_DIR "/bundle/run-in-clean-system.sh"),
                       {Q(tree), Q(player), QString::fromStdString(display), QString::fromStdString(program),
                        Q(nginxConf), Q(nginxPrefix)});
        started_ = Clock::now();
        process_.waitForStarted(10000);
    }
    ~CleanSystemRun() { Stop(); }

    std::string Output()
    {
        output_ += process_.readAll().toStdString();
        return output_;
    }
    bool WaitForOutput(const std::string& part, std::chrono::milliseconds timeout = kPatience)
    {
        return WaitFor([&] { return Output().find(part) != std::string::npos; }, timeout);
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    std::chrono::milliseconds SinceStart() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        Output();
    }

private:
    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

    QProcess process_;
    std::string output_;
    Clock::time_point started_;
};

class PlayerBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the clean system is entered with unshare and chroot, which need root";
        }
        const Prerequisite release =
            FromTestCommand("LAUNCHER_RELEASE_BUILD", testpaths::SourceDir() / "build" / "release");
        const Prerequisite tree =
            FromTestCommand("LAUNCHER_CLEAN_SYSTEM", testpaths::SourceDir() / "build" / "clean-system" / "bookworm");
        for (const Prerequisite& prerequisite : {release, tree}) {
            const bool ready = prerequisite.path == tree.path
                                   ? fs::exists(prerequisite.path / ".clean-system-ready")
                                   : fs::exists(prerequisite.path / "src" / "app" / "launcher") &&
                                         fs::exists(prerequisite.path / "tools" / "bundle" / "launcher-bundle");
            if (!ready && prerequisite.required) {
                FAIL() << prerequisite.path << " is not made: scripts/test.sh makes it before the tests run";
            }
            if (!ready) {
                GTEST_SKIP() << prerequisite.path
                             << " is not made; scripts/test.sh makes it (or: cmake --preset release && cmake "
                                "--build --preset release --target launcher_release && scripts/clean-system.sh)";
            }
        }
        release_ = release.path;
        tree_ = tree.path;
    }

    // The operator's documents and the notice page, and nginx's configuration for them.
    void PublishDocuments()
    {
        const std::string base = "http://127.0.0.1:" + std::to_string(kPort);
        WriteText(www_ / "modinfo.json",
                  R"({"resURL":"","resVer":"?v=1","refer":"","urlsuffix":0,"currVersion":1,"reviewVersion":0,)"
                  R"("modData":[{"id":"1","name":"bundle","srvlist":")" +
                      base + R"(/srvlist.json","operid":"1","winURL":")" + base + R"(/"}]})");
        WriteText(www_ / "srvlist.json", ReadText(testpaths::SourceDir() / "demo" / "www" / "srvlist.json"));
        WriteText(www_ / "notice.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                        "<body style=\"background:#3366cc;color:#fff\">公告</body></html>");
        std::string config = ReadText(testpaths::TestsDir() / "nginx" / "nginx.conf.in");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"@PORT@", std::to_string(kPort)},
                                       {"@ROOT@", www_.string()},
                                       {"@PREFIX@", nginxPrefix_.string()}}) {
            for (auto at = config.find(from); at != std::string::npos; at = config.find(from)) {
                config.replace(at, from.size(), to);
            }
        }
        fs::create_directories(nginxPrefix_);
        WriteText(nginxConf_, config);
    }

    // The README's commands: install the release, compile the demo skin with the home page on the operator's
    // server, pack, bundle.
    void MakeBundle()
    {
        const ProgramRun install = RunLong("cmake", {"--install", release_.string(), "--prefix", prefix_.string()});
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

        std::string skin = ReadText(testpaths::SourceDir() / "demo" / "skin" / "demo.txt");
        Replace(skin, "URL = 'notice.html'", "URL = 'http://127.0.0.1:" + std::to_string(kPort) + "/notice.html'");
        const fs::path skinFolder = work_.Path() / "skin" / "skin";
        WriteText(skinFolder / "demo.txt", skin);
        fs::create_directory_symlink(testpaths::SourceDir() / "demo" / "art", work_.Path() / "skin" / "art");
        std::string config = ReadText(testpaths::SourceDir() / "demo" / "operator.ini");
        Replace(config, "ServerListURL=http://127.0.0.1:18080/modinfo.json",
                "ServerListURL=http://127.0.0.1:" + std::to_string(kPort) + "/modinfo.json");
        WriteText(work_.Path() / "operator.ini", config);

        const fs::path bin = prefix_ / "bin";
        const ProgramRun compile = RunLong(bin / "launcher-skin", {"compile", (skinFolder / "demo.txt").string(), "-o",
                                                                   (work_.Path() / "demo.skin").string()});
        ASSERT_EQ(compile.exitCode, 0) << compile.err;
        const fs::path packed = work_.Path() / "packed" / "AldraDemo";
        fs::create_directories(packed.parent_path());
        const ProgramRun pack =
            RunLong(bin / "launcher-pack",
                    {"--binary", (bin / "launcher").string(), "--config", (work_.Path() / "operator.ini").string(),
                     "--skin", (work_.Path() / "demo.skin").string(), "--output", packed.string()});
        ASSERT_EQ(pack.exitCode, 0) << pack.err;
        const ProgramRun bundle =
            RunLong(bin / "launcher-bundle", {"--launcher", packed.string(), "--output", bundle_.string()});
        ASSERT_EQ(bundle.exitCode, 0) << bundle.out << bundle.err;
        std::cout << bundle.out;
    }

    // Waits until the notice page's colour fills the middle of the window's page control.
    bool PageShown(const std::string& display)
    {
        const fs::path shot = work_.Path() / "screen.png";
        const int x = (kScreenWidth - kWindowWidth) / 2 + kPageLeft + kPageWidth / 2;
        const int y = (kScreenHeight - kWindowHeight) / 2 + kPageTop + kPageHeight / 2;
        return WaitFor(
            [&] {
                const ProgramRun import = RunProgram("import", {"-display", display, "-window", "root", shot.string()});
                const QImage image(QString::fromStdString(shot.string()));
                return import.exitCode == 0 && !image.isNull() && image.pixel(x, y) == kPageColour &&
                       image.pixel(x - kPageWidth / 3, y + kPageHeight / 3) == kPageColour;
            },
            kPatience);
    }

    // The window's frame: the skin's pictures across the window, the screen's black around it.
    testing::AssertionResult WindowShown()
    {
        const QImage image(QString::fromStdString((work_.Path() / "screen.png").string()));
        if (image.isNull()) {
            return testing::AssertionFailure() << "no screenshot";
        }
        const int left = (kScreenWidth - kWindowWidth) / 2;
        const int top = (kScreenHeight - kWindowHeight) / 2;
        int painted = 0;
        int samples = 0;
        for (int y = top + 20; y < top + kWindowHeight - 20; y += 10) {
            for (int x = left + 20; x < left + kWindowWidth - 20; x += 10) {
                ++samples;
                painted += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
            }
        }
        if (image.pixel(5, 5) != qRgb(0, 0, 0) || painted * 10 < samples * 9) {
            return testing::AssertionFailure() << painted << " of " << samples << " points in the window painted";
        }
        return testing::AssertionSuccess();
    }

    int NoticeFetches() const
    {
        const std::string log = ReadText(nginxPrefix_ / "access.log");
        int count = 0;
        for (auto at = log.find("GET /notice.html 200"); at != std::string::npos;
             at = log.find("GET /notice.html 200", at + 1)) {
            ++count;
        }
        return count;
    }

    fs::path release_;
    fs::path tree_;
    testpaths::TempDir work_;
    fs::path prefix_ = work_.Path() / "installed";
    fs::path bundle_ = work_.Path() / "out" / "AldraDemo";
    fs::path www_ = work_.Path() / "www";
    fs::path nginxPrefix_ = work_.Path() / "nginx";
    fs::path nginxConf_ = nginxPrefix_ / "nginx.conf";
    fs::path player_ = work_.Path() / "player";
};

TEST_F(PlayerBundle, RunsInACleanSystemAndSoDoesItsCopyInTheGameFolder)
{
    PublishDocuments();
    ASSERT_NO_FATAL_FAILURE(MakeBundle());

    // Nothing in the bundle points back at the build.
    const std::string buildPath = fs::canonical(release_).string();
    for (const std::string& file : FilesBelow(bundle_)) {
        EXPECT_EQ(ReadText(bundle_ / file).find(buildPath), std::string::npos) << file << " names " << buildPath;
    }
    // The player gets the archive; it unpacks to the folder.
    fs::create_directories(player_ / ".run");
    fs::permissions(player_ / ".run", fs::perms::owner_all);
    const ProgramRun unpack = RunLong("tar", {"-xzf", bundle_.string() + ".tar.gz", "-C", player_.string()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(FilesBelow(player_ / "AldraDemo"), FilesBelow(bundle_));

    VirtualDisplay display(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb does not start";
    const std::string& displayName = display.Name();

    {
        CleanSystemRun run(tree_, player_, displayName, "/home/player/AldraDemo/AldraDemo", nginxConf_, nginxPrefix_);
        ASSERT_TRUE(run.WaitForOutput("first frame painted")) << run.Output();
        const auto firstFrame = run.SinceStart();
        ASSERT_TRUE(PageShown(displayName)) << run.Output();
        const auto pageShown = run.SinceStart();
        EXPECT_TRUE(WindowShown());
        EXPECT_GE(NoticeFetches(), 1);
        // As root, without the switch in the environment, the engine runs outside its sandbox, and says so.
        EXPECT_NE(run.Output().find("以 root 身份运行: 网页引擎的沙箱不能在 root 下启动"), std::string::npos)
            << run.Output();
        EXPECT_TRUE(run.Running()) << run.Output();
        ASSERT_TRUE(run.WaitForOutput("复制登陆器运行库")) << run.Output();
        std::cout << "first frame after " << firstFrame.count() << " ms, page shown after " << pageShown.count()
                  << " ms\n";
        RecordProperty("first_frame_ms", static_cast<int>(firstFrame.count()));
        RecordProperty("page_shown_ms", static_cast<int>(pageShown.count()));
    }

    // The copy that the desktop shortcut starts, after the player deleted the unpacked bundle around it.
    const fs::path unpacked = player_ / "AldraDemo";
    ASSERT_TRUE(fs::exists(unpacked / "GameClient0" / "AldraDemo"));
    fs::rename(unpacked / "GameClient0", player_ / "GameClient0");
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    fs::rename(player_ / "GameClient0", unpacked / "GameClient0");
    fs::remove(work_.Path() / "screen.png");
    {
        const int fetchesBefore = NoticeFetches();
        CleanSystemRun run(tree_, player_, displayName, "/home/player/AldraDemo/GameClient0/AldraDemo", nginxConf_,
                           nginxPrefix_);
        ASSERT_TRUE(run.WaitForOutput("first frame painted")) << run.Output();
        ASSERT_TRUE(PageShown(displayName)) << run.Output();
        EXPECT_TRUE(WindowShown());
        EXPECT_GT(NoticeFetches(), fetchesBefore);
        // On X11 the page program draws the page, started from the game folder beside the copy.
        EXPECT_NE(run.Output().find("网页程序: /home/player/AldraDemo/GameClient0/launcher-webpage"), std::string::npos)
            << run.Output();
        EXPECT_TRUE(run.Running()) << run.Output();
    }
}

} // namespace
