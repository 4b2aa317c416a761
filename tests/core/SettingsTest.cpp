/*
 * Starts and ends the launcher's controller around a settings file on disk and checks what passes
 * between the two. A planted file has to exist before Start, because settings are read during
 * start-up. They are saved again when the controller is destroyed, so a test calls
 * controller_.reset() or Restart before it looks at the saved result. FillResolutions is a
 * separate step after Start that turns the stored index into the box selection and the resolution
 * text.
 */
#include "common/LogCapture.h"
#include "core/ControllerFixture.h"
#include "core/SettingsFile.h"
#include "platform/AnsiCodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fstream>

namespace {

// The log lines are compared as UTF-8 std::string, which is what toStdString produces, so paths
// from Qt can be joined to the Chinese literals.
std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST_F(ControllerTest, FirstStartWithoutSettingsFileTakesTheDefaults)
{
    // The capture has to exist before Start, since the failed read is logged while starting.
    LogCapture log;
    TuClientApp& app = Start();
    app.FillResolutions();

    EXPECT_TRUE(log.Has("读取配置文件失败 " + Utf8(DefaultSettingsFile())));
    const FakeMainView::ResolutionBox& box = view_->resolutionBoxes.at(0);
    EXPECT_EQ(box.items, ResolutionList());
    EXPECT_EQ(box.selected, 0);
    EXPECT_EQ(view_->ResolutionText(0), QStringLiteral("1600x900"));
    const TClientSettings& settings = app.Settings();
    EXPECT_EQ(settings.g_sResolution, QStringLiteral("1600x900"));
    EXPECT_EQ(settings.Display.FullScreen, 0);
    EXPECT_EQ(settings.Display.VBlank, 1);
    EXPECT_EQ(settings.Display.Do3D, 1);
    EXPECT_EQ(settings.HighQuality, 0);
    EXPECT_EQ(settings.DefaultServer, 0);
    EXPECT_TRUE(settings.DefaultAccount.isEmpty());
    // The resolution text and the numeric screen size are separate values: FillResolutions has set
    // the text to 1600x900, while width and height still hold 1024 and 768.
    EXPECT_EQ(settings.Display.ScreenWidth, 1024);
    EXPECT_EQ(settings.Display.ScreenHeight, 768);
}

TEST_F(ControllerTest, StoredResolutionOutsideTheListFallsBackTo1024x768)
{
    const struct
    {
        const char* stored;
        // Index 8 is accepted and 9 is not, so the pair marks the upper end of the list; 0 marks
        // the lower end. Everything outside, and text that is no number, ends at entry 7. That
        // differs from a missing key, which leaves the index at 0.
        int selected;
    } cases[] = {{"9", 7}, {"-1", 7}, {"100", 7}, {"x", 7}, {"8", 8}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSettingsFile(std::string("[客户端]\r\n分辨率=") + c.stored + "\r\n");
        TuClientApp& app = Start();
        // Two boxes show that each one gets the same selection, not just the first.
        view_->resolutionBoxes.resize(2);
        app.FillResolutions();
        for (const FakeMainView::ResolutionBox& box : view_->resolutionBoxes) {
            EXPECT_EQ(box.selected, c.selected);
        }
        // The corrected index is written back into the settings, so a stored 100 becomes 7 there
        // as well as in the boxes.
        EXPECT_EQ(app.Settings().ResolutionIndex, c.selected);
        EXPECT_EQ(app.Settings().g_sResolution, ResolutionList().at(c.selected));
        // Destroying the controller saves its settings. It must happen before the next round
        // plants its file, or the late save would overwrite that file.
        controller_.reset();
    }
}

TEST_F(ControllerTest, SettingsSurviveARestart)
{
    TuClientApp& first = Start();
    TClientSettings& settings = first.Settings();
    // Each value set here differs from its default, for example VBlank 0 instead of 1, so a
    // setting that was lost on the way cannot pass by falling back.
    settings.DefaultAccount = QStringLiteral("玩家一");
    settings.DefaultServer = 5;
    settings.ResolutionIndex = 3;
    settings.Display.FullScreen = 1;
    settings.Display.VBlank = 0;
    settings.Display.Do3D = 0;
    settings.HighQuality = 1;

    // Capturing begins after the first start, so the save line comes from ending the first
    // controller and the read line from starting the second.
    LogCapture log;
    TuClientApp& second = Restart();
    EXPECT_TRUE(log.Has("保存配置文件 " + Utf8(DefaultSettingsFile())));
    EXPECT_TRUE(log.Has("读取配置文件成功 " + Utf8(DefaultSettingsFile())));
    const TClientSettings& read = second.Settings();
    EXPECT_EQ(read.DefaultAccount, QStringLiteral("玩家一"));
    EXPECT_EQ(read.DefaultServer, 5);
    EXPECT_EQ(read.ResolutionIndex, 3);
    EXPECT_EQ(read.Display.FullScreen, 1);
    EXPECT_EQ(read.Display.VBlank, 0);
    EXPECT_EQ(read.Display.Do3D, 0);
    EXPECT_EQ(read.HighQuality, 1);
    // The file stores just the index, so the text is derived again after the restart: index 3
    // gives 1360x768.
    second.FillResolutions();
    EXPECT_EQ(read.g_sResolution, QStringLiteral("1360x768"));
}

TEST_F(ControllerTest, SettingsFileIsWrittenInTheAnsiCodePage)
{
    TClientSettings& settings = Start().Settings();
    settings.DefaultAccount = QStringLiteral("玩家一");
    settings.DefaultServer = 2;
    settings.ResolutionIndex = 4;
    settings.Display.VBlank = 0;
    controller_.reset();

    // Comparing the raw bytes pins the code page, the CRLF line ends, the section and the order of
    // the keys at once. Settings the test never touched are written too, such as 3D加速=1.
    EXPECT_EQ(ReadSettingsFile(), QByteArray::fromStdString(platform::Utf8ToAnsi("[客户端]\r\n"
                                                                                 "默认账号=玩家一\r\n"
                                                                                 "默认服务器=2\r\n"
                                                                                 "分辨率=4\r\n"
                                                                                 "窗口化=0\r\n"
                                                                                 "垂直同步=0\r\n"
                                                                                 "3D加速=1\r\n"
                                                                                 "高画质=0\r\n")));
}

TEST_F(ControllerTest, ReadsAndKeepsAFileAnEarlierLauncherWrote)
{
    // The same key stands in two sections: 分辨率=1 under [其他] must be ignored in favour of 分辨率=2
    // under [客户端].
    WriteSettingsFile("; 登陆器设置\r\n"
                      "[其他]\r\n"
                      "分辨率=1\r\n"
                      "[客户端]\r\n"
                      "默认账号=老玩家\r\n"
                      "默认服务器=4\r\n"
                      "分辨率=2\r\n"
                      "窗口化=1\r\n"
                      "垂直同步=0\r\n"
                      "3D加速=abc\r\n"
                      "高画质=1\r\n"
                      "其他键=值\r\n");
    const TClientSettings& settings = Start().Settings();
    EXPECT_EQ(settings.DefaultAccount, QStringLiteral("老玩家"));
    EXPECT_EQ(settings.DefaultServer, 4);
    EXPECT_EQ(settings.ResolutionIndex, 2);
    EXPECT_EQ(settings.Display.FullScreen, 1);
    EXPECT_EQ(settings.Display.VBlank, 0);
    EXPECT_EQ(settings.Display.Do3D, 1) << "an unreadable flag counts as set";
    EXPECT_EQ(settings.HighQuality, 1);

    controller_.reset();
    const std::string saved = platform::AnsiToUtf8(ReadSettingsFile().toStdString());
    // Searching for these lines as one string shows that the comment and the foreign section keep
    // their text and their place ahead of the launcher's own section.
    EXPECT_NE(saved.find("; 登陆器设置\r\n[其他]\r\n分辨率=1\r\n[客户端]\r\n"), std::string::npos) << saved;
    // A value the launcher knows is normalised on saving, so abc comes back as the 1 it was read
    // as, while the unknown key below is carried over unchanged.
    EXPECT_NE(saved.find("3D加速=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("其他键=值\r\n"), std::string::npos) << saved;
}

TEST_F(ControllerTest, MissingKeysKeepTheirValuesAndUnreadableNumbersTheirDefaults)
{
    WriteSettingsFile("[客户端]\r\n垂直同步=0\r\n默认服务器=abc\r\n");
    const TClientSettings& settings = Start().Settings();
    // VBlank is 1 by default, so the 0 proves that the file was really read; the other
    // expectations all equal defaults and could not show that.
    EXPECT_EQ(settings.Display.VBlank, 0);
    EXPECT_EQ(settings.DefaultServer, 0);
    EXPECT_EQ(settings.ResolutionIndex, 0);
    EXPECT_EQ(settings.Display.FullScreen, 0);
    EXPECT_EQ(settings.Display.Do3D, 1);
}

// The title is known before the controller: a file named after the executable is neither read nor written.
TEST_F(ControllerTest, SettingsFileIsNamedAfterTheTitleFromTheStart)
{
    const QString titled = SettingsFilePath(QStringLiteral("测试登陆器"));
    EXPECT_EQ(titled, QString::fromStdString(userFolders_->StateFolder().string()) + QStringLiteral("/测试登陆器.ini"));
    const QString byExecutable =
        SettingsFilePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // The decoy names a different player, so reading the wrong file would show up in
    // DefaultAccount.
    const std::string other = platform::Utf8ToAnsi("[客户端]\r\n默认账号=别的玩家\r\n");
    {
        std::ofstream file(byExecutable.toStdString(), std::ios::binary);
        file << other;
    }
    WriteSettingsFile("[客户端]\r\n默认账号=标题玩家\r\n");
    LogCapture log;
    TuClientApp& app = Start();
    EXPECT_EQ(app.SettingsFileName(), titled);
    EXPECT_EQ(app.Settings().DefaultAccount, QStringLiteral("标题玩家"));
    // HasContaining looks for the path anywhere in a line, so even an attempt to read the decoy
    // that was logged as failed would be noticed.
    EXPECT_FALSE(log.HasContaining(byExecutable.toStdString()));
    // A changed account makes the save on reset differ from the decoy's content, so the byte
    // comparison below would detect a save to the wrong path.
    app.Settings().DefaultAccount = QStringLiteral("新玩家");
    controller_.reset();
    QFile untouched(byExecutable);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll().toStdString(), other);
}
