#include <QPushButton>
#include <SelPathDialog.h>
#include <SplashWindow.h>
#include <gtest/gtest.h>

namespace {

TEST(SplashWindow, TimerWalkLetsGoOfEndedClientsOnly)
{
    TSplashForm_Login_VrennZ4 splash(QStringLiteral("标题"));
    std::vector<int> asked;
    const auto client = [&asked](int id, bool running) {
        return [&asked, id, running] {
            asked.push_back(id);
            return running;
        };
    };
    splash.StartedClients() = {client(1, true), client(2, false), client(3, true), client(4, false)};
    splash.ReapFinishedClients();
    // Walked from the last to the first; the two that ended are gone, the order of the rest kept.
    EXPECT_EQ(asked, (std::vector<int>{4, 3, 2, 1}));
    ASSERT_EQ(splash.StartedClients().size(), 2u);
    asked.clear();
    splash.ReapFinishedClients();
    EXPECT_EQ(asked, (std::vector<int>{3, 1}));
}

TEST(SelPathDialog, DefaultChoiceIsTheChannelsFolderBesideTheBase)
{
    TFrmSelPath dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("游戏目录选择"));
    dialog.SetBaseFolder(QStringLiteral("/opt/aldra/"));
    dialog.SetChannel(7);
    dialog.btndefault->click();
    EXPECT_EQ(dialog.GameFolder(), QStringLiteral("/opt/aldra/GameClient7"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
