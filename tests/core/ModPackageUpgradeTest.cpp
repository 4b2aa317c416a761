/*
 * Runs a mod package update against a local nginx and checks the env.json it leaves in the game
 * folder, then checks that files without a launcher note have no description. The update is
 * started with a callback, and the test waits in WaitFor until that callback has set its flag.
 */
#include "core/ModPackageUpgrade.h"

#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/QtFileBytes.h"
#include "common/TestPaths.h"
#include "core/ControllerFixture.h"
#include "core/FakeMainView.h"
#include "game/EnvJson.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(ModPackageUpgrade, TheFinishedUpdateRewritesEnvJsonWithChannelAndOperator)
{
    testpaths::TempDir temp;
    NginxServer nginx;
    // The server offers nothing but this version file. The game folder gets the same version 1.0
    // below, so the update can finish without a package.
    nginx.WriteFile("mods/mod_tzmr_version.txt", R"({"version":"1.0"})");
    const QString game = QString::fromStdString(temp.Path().string()) + u'/';
    QFile env(game + QStringLiteral("env.json"));
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    // Text that differs from the expected result, so the comparison at the end cannot pass on an
    // untouched file.
    env.write("the game start's env.json");
    env.close();
    QFile gameExe(game + QStringLiteral("Game.exe"));
    ASSERT_TRUE(gameExe.open(QIODevice::WriteOnly));
    gameExe.close();
    QFile version(game + QStringLiteral("mod_tzmr_version.txt"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write(R"({"version":"1.0"})");
    version.close();

    FakeMainView view;
    LogCapture log;
    TModPackageUpgrade upgrade;
    bool done = false;
    ASSERT_TRUE(upgrade.Start(
        &view,
        {.gameFolder = game, .winURL = nginx.Url(QStringLiteral("/mods/")), .resVer = {}, .gmChannel = 12, .gmNum = 3},
        false, [&done](const QString&) { done = true; }));
    EXPECT_TRUE(upgrade.Running());
    EXPECT_FALSE(upgrade.Start(&view, {}, false, [](const QString&) {})) << "an update under way is its own guard";
    ASSERT_TRUE(WaitFor([&done] { return done; }));
    EXPECT_FALSE(upgrade.Running());

    EXPECT_EQ(view.upgradeWindows, 1);
    // Compared in encoded form, so key order and spacing count too. The 12 is gmChannel and the 3
    // is gmNum from the call to Start.
    EXPECT_EQ(ReadAll(game + QStringLiteral("env.json")),
              EncodeEnvJson(QStringLiteral(R"({"channel":12,"gm":3,"oper_mode":1})")));
    EXPECT_TRUE(log.HasInOrder({" StartInOne channel 12", " StartInOne gm 3"}));
}

TEST(ModPackageUpgrade, OnlyALauncherNoteDescribesAFile)
{
    testpaths::TempDir temp;
    const QString text = QString::fromStdString((temp.Path() / "text.txt").string());
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split because in "\x7FELF" the E would be read as another hex digit of the
    // escape.
    file.write("\x7F"
               "ELF but not really");
    file.close();
    EXPECT_EQ(ReadFileDescription(text), QString());
    EXPECT_EQ(ReadFileDescription(text + QStringLiteral(".missing")), QString());
    // The built launcher's own note: LauncherCommandLineTest.cpp, which runs with the built program.
}
