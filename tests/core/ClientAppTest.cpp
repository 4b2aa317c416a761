/*
 * Drives a TuClientApp through fakes and checks what reaches the window, the login connector, the
 * settings file and the log. The ControllerTest fixture supplies the recording window, connector
 * and client channel, and Start creates the controller wired to them. A started controller is busy
 * until its start-up sequence has run, so tests that select through the tree run that sequence
 * first, while others call the handlers directly. One test builds a controller with its own login
 * connection and talks to a loopback server. The last tests swap the update steps for HeldUpdates,
 * which decides when each step reports its end, so that quitting, repairing and selecting can be
 * tried in the middle of a run.
 */
#include "accounts/AccountRequests.h"
#include "common/LogCapture.h"
#include "common/PrivateNetwork.h"
#include "common/SilentServer.h"
#include "core/ControllerFixture.h"
#include "core/ServerDirectoryHost.h"
#include "platform/AnsiCodePage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Captured log lines and test messages are UTF-8 std::string, so Qt text has to be converted
// before it is joined to them or compared.
std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// The log lines with the date and time of the line replaced by "<time>".
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines)
{
    // Month, day and hour may have one digit or two, while minutes and seconds need two. Static,
    // so the pattern is built once and not for every call.
    static const QRegularExpression time(QStringLiteral(R"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2})"));
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        // The replacement works on the temporary QString, so the caller's lines stay as they were.
        result.push_back(Utf8(QString::fromStdString(line).replace(time, QStringLiteral("<time>"))));
    }
    return result;
}

} // namespace

// The labels are not reset between rows, so the order of the table matters: kinds 7 and -1 expect
// 0x00FFFF because kind 2 left that colour just before them.
TEST_F(ControllerTest, StatusLineColourFollowsTheKind)
{
    TuClientApp& app = Start();
    // Two labels, so that a status written to the first one alone would fail.
    view_->statusLabels.resize(2);
    const struct
    {
        int kind;
        TColor color;
    } cases[] = {{0, 0x00FF00}, {1, 0x0000FF},  {2, 0x00FFFF},
                 {7, 0x00FFFF}, {-1, 0x00FFFF}, {static_cast<int>(TStatusLevel::Normal), 0x00FF00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString text = QStringLiteral("状态 %1").arg(c.kind);
        LogCapture log;
        app.PrintStatus(c.kind, text);
        EXPECT_TRUE(log.Has("Print " + Utf8(text)));
        for (const FakeMainView::StatusLabel& label : view_->statusLabels) {
            EXPECT_EQ(label.text, text);
            EXPECT_EQ(label.color, c.color); // another kind keeps the colour it found
        }
    }
    // Without a window the status text must still reach the log.
    app.SetMainView(nullptr);
    LogCapture log;
    app.PrintStatus(1, QStringLiteral("无窗口"));
    EXPECT_TRUE(log.Has("Print 无窗口"));
}

// Five servers under the spellings Alpha, Beta, ALPHA, Beta and beta make two groups, each named
// by the spelling that came first, with children in list order. The states 1 and 4 add a suffix to
// the display name.
TEST_F(ControllerTest, FillServerTreeGroupsServersIgnoringCaseAndGivesImagesInRange)
{
    TuClientApp& app = Start();
    // Three images make 0 to 2 the valid indexes: the image 3 of server C becomes -1, and the
    // image 2 of server D stays.
    view_->tree.images = 3;
    // A node from an earlier fill. The count of two roots below shows that it was cleared.
    view_->tree.AddTopLevel(QStringLiteral("旧节点"), -1);
    // The references are kept while more servers are added and are later compared with the node
    // data, so the test relies on the list not moving its items.
    TServerItem& a = AddServer(QStringLiteral("Alpha"), QStringLiteral("A"), QStringLiteral("127.0.0.1"), 7000, 0);
    a.State = 1;
    TServerItem& b = AddServer(QStringLiteral("Beta"), QStringLiteral("B"), QStringLiteral("127.0.0.1"), 7000, -1);
    TServerItem& c = AddServer(QStringLiteral("ALPHA"), QStringLiteral("C"), QStringLiteral("127.0.0.1"), 7000, 3);
    TServerItem& d = AddServer(QStringLiteral("Beta"), QStringLiteral("D"), QStringLiteral("127.0.0.1"), 7000, 2);
    TServerItem& e = AddServer(QStringLiteral("beta"), QStringLiteral("E"), QStringLiteral("127.0.0.1"), 7000, 1);
    e.State = 4;

    LogCapture log;
    app.FillServerTree();

    const FakeServerTree& tree = view_->tree;
    ASSERT_EQ(tree.roots.size(), 2u);
    // Each row is the node text with its state suffix, the server item the node must point to, and
    // the image after the range check.
    const struct
    {
        QString text;
        TServerItem* data;
        int image;
    } alpha[] = {{QStringLiteral("A-新服"), &a, 0}, {QStringLiteral("C"), &c, -1}},
      beta[] = {{QStringLiteral("B"), &b, -1}, {QStringLiteral("D"), &d, 2}, {QStringLiteral("E-维护"), &e, 1}};
    // A failed ASSERT leaves only this lambda. That keeps the loop from indexing missing children
    // and still lets the other group be checked.
    const auto check = [](const FakeServerTree::Node& group, const QString& name, const auto& children) {
        EXPECT_EQ(group.text, name);
        EXPECT_EQ(group.image, 0);
        EXPECT_EQ(group.data, nullptr);
        ASSERT_EQ(group.children.size(), std::size(children));
        for (size_t i = 0; i < std::size(children); ++i) {
            EXPECT_EQ(group.children[i]->text, children[i].text);
            EXPECT_EQ(group.children[i]->data, children[i].data);
            EXPECT_EQ(group.children[i]->image, children[i].image) << Utf8(children[i].text);
        }
    };
    check(*tree.roots[0], QStringLiteral("Alpha"), alpha);
    check(*tree.roots[1], QStringLiteral("Beta"), beta);
    EXPECT_TRUE(tree.expanded);
    // Back at zero, so every update begun on the tree was also ended.
    EXPECT_EQ(tree.updateDepth, 0);
    // The recorded value is an optional. An unset one is not equal to false, so this also proves
    // that the buttons were set at all.
    EXPECT_EQ(view_->actionButtonsEnabled, false);

    // The list as the tree got it, then the end of the fill.
    const std::vector<std::string> listed = {
        "<time>  服务器列表 5",
        "<time>   0  GroupName(Alpha) DisplayName(A) StateText(-新服)",
        "<time>   1  GroupName(Beta) DisplayName(B) StateText()",
        "<time>   2  GroupName(ALPHA) DisplayName(C) StateText()",
        "<time>   3  GroupName(Beta) DisplayName(D) StateText()",
        "<time>   4  GroupName(beta) DisplayName(E) StateText(-维护)",
        "载入游戏列表-完成 <time>",
    };
    // The list lines carry the time in front and the closing line has it at the end, so the times
    // are masked before comparing.
    EXPECT_TRUE(ContainsInOrder(WithoutTimes(log.Stop()), listed));
}

// The fake tree has no images here, so even index 0 is out of range and both the group and the
// server get -1.
TEST_F(ControllerTest, FillServerTreeWithoutImagesGivesNoImages)
{
    TuClientApp& app = Start();
    AddServer(QStringLiteral("组"), QStringLiteral("A"), QStringLiteral("127.0.0.1"), 7000, 0);
    app.FillServerTree();
    ASSERT_EQ(view_->tree.roots.size(), 1u);
    EXPECT_EQ(view_->tree.roots[0]->image, -1);
    EXPECT_EQ(view_->tree.roots[0]->children.at(0)->image, -1);
}

// The old node goes and the count 0 is logged, but the fill ends there: the button state is still
// unset, not false, and the completion line is missing.
TEST_F(ControllerTest, FillServerTreeWithAnEmptyListStopsAfterClearing)
{
    TuClientApp& app = Start();
    view_->tree.AddTopLevel(QStringLiteral("旧节点"), -1);
    LogCapture log;
    app.FillServerTree();
    EXPECT_TRUE(view_->tree.roots.empty());
    EXPECT_FALSE(view_->actionButtonsEnabled.has_value());
    EXPECT_TRUE(ContainsInOrder(WithoutTimes(log.Stop()), {"<time>  服务器列表 0"}));
    EXPECT_FALSE(log.HasContaining("载入游戏列表-完成"));
}

TEST_F(ControllerTest, FillServerTreeShowsTheHomePageAndEnablesAddressButtons)
{
    TuClientApp& app = Start();
    view_->hasTree = false;
    view_->webPages.resize(2);
    // One button with an address and one without: only the first may be enabled.
    view_->urlButtons = {{QStringLiteral("http://pay.test/"), {}}, {QString(), {}}};
    app.SetHomePage(QStringLiteral("http://home.test/"));
    LogCapture log;
    app.FillServerTree();
    for (const FakeMainView::WebPage& page : view_->webPages) {
        EXPECT_TRUE(page.prepared);
        // Comparing the whole list shows that each page was sent to the home page exactly once.
        EXPECT_EQ(page.visited, QStringList{QStringLiteral("http://home.test/")});
    }
    EXPECT_EQ(view_->urlButtons[0].enabled, true);
    EXPECT_EQ(view_->urlButtons[1].enabled, false);
    // Without a tree there is no list to log, and the fill completes.
    EXPECT_FALSE(log.HasContaining("服务器列表"));
    EXPECT_TRUE(log.HasContaining("载入游戏列表-完成"));
}

// Default server numbers count tree nodes from 1, groups included. The local list has one group
// and three servers, so the group is 1, the servers are 2 to 4, and 0 means that nothing is
// stored.
TEST_F(ControllerTest, DefaultServerIsSelectedAgainAfterARestart)
{
    Start();
    LogCapture firstLog;
    RunStartupSequence();
    // Nothing stored: the last node, a server, is taken, once the start-up sequence let the tree change.
    EXPECT_TRUE(firstLog.Has("设置默认服务器 0"));
    EXPECT_TRUE(firstLog.Has("不存在默认服务器 4"));
    // The selection must come after the controller has opened the tree for changes. An earlier
    // attempt would be counted here as refused.
    EXPECT_EQ(view_->tree.refusedSelections, 0);
    ASSERT_NE(view_->tree.selected, nullptr);
    EXPECT_EQ(view_->tree.selected->text, QStringLiteral("本地测试(192.168.1.1:7000)"));
    ASSERT_EQ(connector_.connects.size(), 1u); // recorded only: nothing goes to that address
    EXPECT_EQ(connector_.connects[0].Address, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(connector_.connects[0].Index, 4);

    // The player picks the first server.
    view_->tree.Select(view_->tree.Find(QStringLiteral("本地测试(127.0.0.1:7000)")));
    // The first server is node 2, because its group is node 1.
    EXPECT_EQ(controller_->Settings().DefaultServer, 2);

    LogCapture secondLog;
    Restart();
    // The settings file is in the ANSI code page, so the expected UTF-8 line is converted before
    // the search. It is read before the second start-up sequence, which shows that the choice was
    // saved by the restart itself.
    EXPECT_TRUE(ReadSettingsFile().contains(QByteArray::fromStdString(platform::Utf8ToAnsi("默认服务器=2\r\n"))));
    RunStartupSequence();
    EXPECT_TRUE(secondLog.Has("设置默认服务器 2"));
    EXPECT_FALSE(secondLog.HasContaining("不存在默认服务器"));
    ASSERT_NE(view_->tree.selected, nullptr);
    EXPECT_EQ(view_->tree.selected->text, QStringLiteral("本地测试(127.0.0.1:7000)"));
    // The first run made connections of its own, so a single entry means the recorder started
    // empty after the restart.
    ASSERT_EQ(connector_.connects.size(), 1u);
    EXPECT_EQ(connector_.connects[0].Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connector_.connects[0].Port, 7000);
    EXPECT_EQ(connector_.connects[0].Index, 2);
    EXPECT_EQ(controller_->Settings().DefaultServer, 2);
}

// A stored number past the end, 9 with 4 nodes, is not treated like a missing one: there is no
// fallback to the last node and no connection.
TEST_F(ControllerTest, DefaultServerPastTheLastNodeSelectsNothing)
{
    WriteSettingsFile("[客户端]\r\n默认服务器=9\r\n");
    Start();
    RunStartupSequence();
    EXPECT_EQ(view_->tree.NodeCount(), 4);
    EXPECT_EQ(view_->tree.selected, nullptr);
    EXPECT_TRUE(connector_.connects.empty());
}

// Runs the group node and three servers, with no address, port 0 and port -5, through all three
// handlers. Each of the 12 rounds must ask for a server, disable the buttons and connect to
// nothing.
TEST_F(ControllerTest, WithoutAUsableServerTheHandlersAskForOne)
{
    TuClientApp& app = Start();
    RunStartupSequence();
    // Forgets the connection that the start-up sequence made to the default server, so that the
    // list must still be empty at the end.
    connector_ = {};
    app.ServerInfo().ServerList.Clear();
    AddServer(QStringLiteral("组"), QStringLiteral("无地址"), QString(), 7000);
    AddServer(QStringLiteral("组"), QStringLiteral("无端口"), QStringLiteral("127.0.0.1"), 0);
    AddServer(QStringLiteral("组"), QStringLiteral("负端口"), QStringLiteral("127.0.0.1"), -5);
    // 99 lies past the last node, so the fill selects nothing by itself. The same number is
    // checked at the end to show that the handlers did not overwrite it.
    WriteSettingsFile("[客户端]\r\n默认服务器=99\r\n");
    app.LoadSetting();
    app.FillServerTree();

    std::vector<TreeNodeHandle> nodes;
    for (int i = 0; i < view_->tree.NodeCount(); ++i) {
        nodes.push_back(view_->tree.NodeAt(i)); // the group first
    }
    for (TreeNodeHandle node : nodes) {
        SCOPED_TRACE(Utf8(view_->tree.NodeText(node)));
        for (int handler = 0; handler < 3; ++handler) {
            // Buttons and label are set back before every handler, or the result of the previous
            // round would satisfy the checks.
            view_->actionButtonsEnabled = true;
            view_->statusLabels[0] = {};
            if (handler == 0) {
                app.TreeChangeNode(node);
            } else if (handler == 1) {
                app.TreeMouseDown(node);
            } else {
                // The group node carries no server item, so this round hands the combobox handler
                // a null pointer.
                app.ServerComboboxChange(view_->tree.NodeData(node));
            }
            EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("请选择服务器..."));
            EXPECT_EQ(view_->statusLabels[0].color, kColorYellow);
            EXPECT_EQ(view_->actionButtonsEnabled, false);
        }
    }
    EXPECT_TRUE(connector_.connects.empty());
    EXPECT_EQ(app.Settings().DefaultServer, 99);
}

// Until the start-up sequence has run, the tree refuses a selection and both handlers return
// without connecting or logging. The same server can be chosen afterwards.
TEST_F(ControllerTest, WhileBusyTheTreeAndTheServerComboboxRefuseSelections)
{
    TuClientApp& app = Start();
    TServerItem& server = AddServer(QStringLiteral("组"), QStringLiteral("甲"), QStringLiteral("127.0.0.1"), 7000, -1,
                                    QStringLiteral("12"));
    app.FillServerTree();
    TreeNodeHandle node = view_->tree.Find(QStringLiteral("甲"));
    ASSERT_TRUE(app.Busy());

    LogCapture busyLog;
    view_->tree.Select(node);
    app.TreeMouseDown(node);
    app.ServerComboboxChange(&server);
    // Only the selection made through the tree is counted. The two direct calls are turned away by
    // the controller itself.
    EXPECT_EQ(view_->tree.refusedSelections, 1);
    EXPECT_TRUE(connector_.connects.empty());
    EXPECT_TRUE(busyLog.Stop().empty());

    // The sequence ends (it loads the local test list after ours) and the choice is free.
    RunStartupSequence();
    EXPECT_FALSE(app.Busy());
    connector_ = {};
    // The sequence has selected a default server and stored its number. Zero makes a later write
    // by the combobox visible.
    app.Settings().DefaultServer = 0;
    LogCapture log;
    // The pointer taken before the sequence is still used here, which depends on the local list
    // being added after our server and not replacing it.
    app.ServerComboboxChange(&server);
    ASSERT_EQ(connector_.connects.size(), 1u);
    EXPECT_EQ(connector_.connects[0].ServerId, 12);
    // A choice from the combobox has no place in the tree, so the index is -1 and not a node
    // number.
    EXPECT_EQ(connector_.connects[0].Index, -1);
    EXPECT_EQ(app.SelectedServer().ServerId, 12);
    EXPECT_EQ(app.Settings().DefaultServer, 0) << "the server combobox stores no default server";
    EXPECT_TRUE(log.Has("ServerComboboxChange 12"));
}

TEST_F(ControllerTest, TreeMouseDownLogsItsStepsAndConnects)
{
    TuClientApp& app = Start();
    RunStartupSequence();
    connector_ = {};
    app.ServerInfo().ServerList.Clear();
    AddServer(QStringLiteral("组"), QStringLiteral("甲"), QStringLiteral("127.0.0.1"), 7000, -1, QStringLiteral("7"));
    TServerItem& named = AddServer(QStringLiteral("组"), QStringLiteral("乙"), QStringLiteral("localhost"), 7100, -1,
                                   QStringLiteral("8"));
    // Marked unavailable on purpose, so that the check at the end shows that clicking the server
    // makes it available again.
    named.Available = false;
    // A default past the last node keeps the fill from selecting and connecting, so the
    // connections counted below come from the clicks alone.
    WriteSettingsFile("[客户端]\r\n默认服务器=99\r\n");
    app.LoadSetting();
    app.FillServerTree();

    {
        LogCapture log;
        app.TreeMouseDown(nullptr);
        EXPECT_TRUE(log.Stop().empty()) << "a click on empty space does nothing";
    }
    {
        LogCapture log;
        app.TreeMouseDown(view_->tree.Find(QStringLiteral("甲")));
        // A dotted address is not resolved (no step 6); the address, server id and default server.
        EXPECT_TRUE(log.HasInOrder({"TreeMouseDown 9 127.0.0.1", "TreeMouseDown SrvID=7  Index=2"}));
        EXPECT_FALSE(log.Has("TreeMouseDown 6 "));
    }
    {
        LogCapture log;
        app.TreeMouseDown(view_->tree.Find(QStringLiteral("乙")));
        // A host name is resolved first (step 6).
        EXPECT_TRUE(
            log.HasInOrder({"TreeMouseDown 6 ", "TreeMouseDown 9 127.0.0.1", "TreeMouseDown SrvID=8  Index=3"}));
    }
    // Three clicks but two connections, because the one on empty space makes none.
    ASSERT_EQ(connector_.connects.size(), 2u);
    EXPECT_EQ(connector_.connects[1].Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connector_.connects[1].Port, 7100);
    EXPECT_EQ(connector_.connects[1].DisplayName, QStringLiteral("乙"));
    EXPECT_TRUE(named.Available);
    // The last click wins: the group is node 1, the first server 2 and the second 3.
    EXPECT_EQ(app.Settings().DefaultServer, 3);
}

// A server id that is not a number is logged and sent as 0, and the connection is still made to
// the resolved address.
TEST_F(ControllerTest, TreeChangeNodeResolvesTheHostAndKeepsANonNumericServerIdAtZero)
{
    TuClientApp& app = Start();
    TServerItem& server = AddServer(QStringLiteral("组"), QStringLiteral("甲"), QStringLiteral("localhost"), 7000, -1,
                                    QStringLiteral("x"));
    // The key must arrive at the connector unchanged along with the address.
    server.Key = QByteArrayLiteral("KEY");
    app.FillServerTree();

    LogCapture log;
    // Called directly and not through the tree, which would refuse the selection because the
    // start-up sequence has not run.
    app.TreeChangeNode(view_->tree.Find(QStringLiteral("甲")));
    EXPECT_TRUE(log.HasInOrder(
        {"GetHostIP-1 localhost", "GetHostIP-2 127.0.0.1", "Srvid(x) 不是数字", "TreeChangeNode SrvID=0  Index=2"}));
    ASSERT_EQ(connector_.connects.size(), 1u);
    const TLoginServer& target = connector_.connects[0];
    EXPECT_EQ(target.Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(target.Key, QByteArrayLiteral("KEY"));
    EXPECT_EQ(target.ServerId, 0);
    EXPECT_EQ(app.Settings().DefaultServer, 2);
}

// The resolver would ask the name server about the name, so this runs where nothing leaves the machine.
TEST_F(ControllerTest, AHostThatDoesNotResolveIsHandedOnAsItIs)
{
    // Outside the private network the test only starts itself again inside one and returns. The
    // body below runs in that second pass.
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    TuClientApp& app = Start();
    // The top-level domain .invalid is reserved, so no name server can resolve this name. The
    // connector must then get the name in place of an address.
    AddServer(QStringLiteral("组"), QStringLiteral("甲"), QStringLiteral("no-such-login-server.invalid"), 7000);
    app.FillServerTree();
    app.TreeChangeNode(view_->tree.Find(QStringLiteral("甲")));
    ASSERT_EQ(connector_.connects.size(), 1u);
    EXPECT_EQ(connector_.connects[0].Address, QStringLiteral("no-such-login-server.invalid"));
}

TEST_F(ControllerTest, ResolutionListAndItsChanges)
{
    TuClientApp& app = Start();
    view_->components = 12;
    {
        LogCapture log;
        app.FillResolutions();
        EXPECT_TRUE(log.Has("载入分辨率 窗体控件数量:12  分辨率序号:0"));
    }
    LogCapture log;
    app.ResolutionComboboxChange(3, QStringLiteral("1360x768"));
    EXPECT_EQ(app.Settings().ResolutionIndex, 3);
    EXPECT_EQ(app.Settings().g_sResolution, QStringLiteral("1360x768"));
    // Index -1 with empty text is a combobox without a selection. It must not wipe the stored
    // resolution, and the log line repeats the kept value.
    app.ResolutionComboboxChange(-1, QString());
    EXPECT_EQ(app.Settings().ResolutionIndex, 3);
    EXPECT_EQ(app.Settings().g_sResolution, QStringLiteral("1360x768"));
    EXPECT_TRUE(log.HasInOrder({"g_sResolution 1360x768", "g_sResolution 1360x768"})); // a change to none keeps it

    // With two boxes only the second one reacts, and each call flips it: dropped after the first,
    // closed after the second.
    view_->resolutionBoxes.resize(2);
    app.DropResolutionList();
    EXPECT_FALSE(view_->resolutionBoxes[0].dropped);
    EXPECT_TRUE(view_->resolutionBoxes[1].dropped);
    app.DropResolutionList();
    EXPECT_FALSE(view_->resolutionBoxes[1].dropped);
    view_->resolutionBoxes.clear();
    app.DropResolutionList(); // nothing to drop
}

// BeginStartup fills the account edit at once but leaves the steps to the event loop, and a second
// call while the sequence is pending must not start another.
TEST_F(ControllerTest, StartupSequenceRunsOnceInItsOrderAndPutsTheDefaultAccountIntoTheEdit)
{
    WriteSettingsFile("[客户端]\r\n默认账号=老玩家\r\n");
    TuClientApp& app = Start();
    view_->accountEdit = QString();
    int finished = 0;
    QObject::connect(&app, &TuClientApp::StartupFinished, [&finished] { ++finished; });
    LogCapture log;
    EXPECT_TRUE(app.Busy());
    app.BeginStartup();
    EXPECT_EQ(view_->accountEdit, QStringLiteral("老玩家"));
    EXPECT_TRUE(app.Busy()) << "the sequence runs from the event loop, after the window is shown";
    app.BeginStartup();
    ASSERT_TRUE(WaitFor([&finished] { return finished > 0; }));
    // Gives a second end of the sequence the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(app.Busy());
    // IndexOf gives -1 for a line that is missing, so this check must hold before the comparison
    // of the two positions says anything.
    const int resolutions = log.IndexOf("载入分辨率 窗体控件数量:0  分辨率序号:0");
    const int directory = log.IndexOf("CheckServerInfo 3");
    EXPECT_GE(resolutions, 0);
    EXPECT_GT(directory, resolutions);
    // Searching on from the line after the first hit finds no other, so the directory step ran
    // once.
    EXPECT_EQ(log.IndexOf("CheckServerInfo 3", directory + 1), -1);
    EXPECT_EQ(view_->ResolutionText(0), QStringLiteral("1600x900"));
}

// The sequence has to finish even without a server list. Otherwise the controller would stay busy
// and go on refusing selections.
TEST_F(ControllerTest, AFailedServerDirectoryEndsTheStartupSequenceToo)
{
    // Port 1 of loopback refuses at once; no backups.
    Start(QStringLiteral("http://127.0.0.1:1/modinfo.json"));
    LogCapture log;
    RunStartupSequence();
    EXPECT_FALSE(controller_->Busy());
    EXPECT_TRUE(log.Has("Print 获取登陆器列表失败..."));
    EXPECT_EQ(view_->statusLabels[0].color, kColorRed);
}

// The page in the window shows every address that is not empty, but the system browser gets only
// http and https addresses with a host. The scheme may be in any case, and characters that are not
// yet encoded, or a space, do not rule an address out.
TEST_F(ControllerTest, OpenURLShowsThePageAndGivesOnlyWebAddressesToTheSystem)
{
    TuClientApp& app = Start();
    view_->webPages.resize(2);
    const struct
    {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://home.test/a?b=1", true},
        {"HTTPS://Pay.Test/", true},
        {"http://官网.测试/充值 页面", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"calc.exe", false},
        {"http://", false},
        {"ftp://files.test/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        // Emptied for each row, so that the size is 0 or 1 for this address alone.
        view_->browserOpened.clear();
        LogCapture log;
        app.OpenURL(address);
        EXPECT_TRUE(log.Has(std::string("OpenURL ") + c.address));
        EXPECT_EQ(view_->webPages[1].visited.last(), address) << "the web page shows it either way";
        EXPECT_EQ(view_->browserOpened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(view_->browserOpened[0], QUrl(address));
            EXPECT_TRUE(view_->browserOpened[0].isValid());
        }
    }
    EXPECT_TRUE(view_->webPages[0].visited.isEmpty()) << "only the page handed to the controller";

    view_->browserOpened.clear();
    // The page keeps the visits of all rows, so the empty address is checked against the count
    // before it: it is logged, but nothing is shown or opened.
    const qsizetype visited = view_->webPages[1].visited.size();
    LogCapture log;
    app.OpenURL(QString());
    EXPECT_TRUE(log.Has("OpenURL "));
    EXPECT_EQ(view_->webPages[1].visited.size(), visited);
    EXPECT_TRUE(view_->browserOpened.isEmpty());
}

// With no game client connected the launcher closes without asking. With two connected the answer
// decides, and a no must leave both the login connection and the window open.
TEST_F(ControllerTest, CloseLauncherAsksOnlyWhileGameClientsHangOnTheChannel)
{
    TuClientApp& app = Start();
    app.CloseLauncher();
    EXPECT_TRUE(view_->questions.isEmpty());
    EXPECT_EQ(connector_.closes, 1);
    EXPECT_EQ(view_->closeRequests, 1);

    microClients_.connected = 2;
    view_->answerYes = false;
    app.CloseLauncher();
    // The fake window records a question as its title, a bar and the text.
    EXPECT_EQ(view_->questions,
              QStringList{QStringLiteral("测试登陆器|关闭登陆器的同时客户端也将会被关闭，确定执行吗吗？")});
    // Still the counts from the first close, so the refusal changed nothing.
    EXPECT_EQ(connector_.closes, 1);
    EXPECT_EQ(view_->closeRequests, 1);

    view_->answerYes = true;
    app.CloseLauncher();
    EXPECT_EQ(view_->questions.size(), 2);
    EXPECT_EQ(connector_.closes, 2);
    EXPECT_EQ(view_->closeRequests, 2);
}

// The dialog edits the settings it is handed and returns whether the player confirmed. Only true
// may write the file.
TEST_F(ControllerTest, SettingsDialogSavesOnlyWithOK)
{
    TuClientApp& app = Start();
    view_->settingsDialog = [](TClientSettings& settings) {
        settings.Display.VBlank = 0; // the player unticks it, then cancels
        return false;
    };
    LogCapture cancelLog;
    app.ShowSettings();
    EXPECT_FALSE(cancelLog.HasContaining("保存配置文件"));
    // Nothing has been saved yet in this test, so the file reads as empty.
    EXPECT_TRUE(ReadSettingsFile().isEmpty());

    view_->settingsDialog = [](TClientSettings& settings) {
        settings.Display.Do3D = 0;
        settings.Display.ScreenWidth = 800;
        return true;
    };
    LogCapture okLog;
    app.ShowSettings();
    EXPECT_TRUE(okLog.Has("保存配置文件 " + Utf8(DefaultSettingsFile())));
    EXPECT_TRUE(ReadSettingsFile().contains(QByteArray::fromStdString(platform::Utf8ToAnsi("3D加速=0\r\n"))));
    EXPECT_EQ(view_->dialogsShown, (QStringList{QStringLiteral("Settings"), QStringLiteral("Settings")}));
}

// The repair button runs the mod-package update in repair mode: the main package again, from the
// operator's address, into the game folder.
TEST_F(ControllerTest, RepairRunsThePackageUpdateInRepairMode)
{
    TuClientApp& app = Start();
    // Port 1 of loopback refuses at once.
    app.ServerInfo().Modinfo.Parse(QStringLiteral(R"({"modData":[{"winURL":"http://127.0.0.1:1/mods/"}]})"));
    LogCapture log;
    app.Repair();
    // Checked as soon as Repair returns, so the window has to appear before the transfer ends.
    EXPECT_EQ(view_->upgradeWindows, 1);
    // The refused transfer must have ended before the log is searched and the controller goes
    // away.
    EXPECT_TRUE(WaitFor([&app] { return !app.Updates()->Running(); }));
    EXPECT_TRUE(log.HasContaining("mod_tzmr.zip"));
}

// The built-in local list names no package address: the package step has nothing to fetch.
TEST_F(ControllerTest, WithoutAPackageAddressThePackageStepIsSkippedWithALogLine)
{
    TuClientApp& app = Start();
    LogCapture log;
    RunStartupSequence();
    EXPECT_TRUE(log.Has("没有更新包地址(winURL), 跳过更新包"));
    EXPECT_FALSE(log.HasContaining("mod_tzmr")) << "nothing is fetched";
    EXPECT_EQ(view_->upgradeWindows, 0);
    // A skipped package step is not an error, so the status must not be red.
    EXPECT_NE(view_->statusLabels[0].color, kColorRed);

    // Repair has nothing to fetch either, and the player who asked for it is told.
    app.Repair();
    EXPECT_EQ(view_->upgradeWindows, 0);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("没有更新包地址，无法修复客户端"));
    EXPECT_EQ(view_->statusLabels[0].color, kColorYellow);
    EXPECT_TRUE(WaitFor([&app] { return !app.Updates()->Running(); }));
}

// The same three operations run twice: first with a window that has no account dialogs, where each
// one logs and reports that it is not available, then with a window that shows them.
TEST_F(ControllerTest, OperationsThatAreNotThereYetSaySo)
{
    TuClientApp& app = Start();
    const struct
    {
        void (TuClientApp::*operation)();
        const char* name;
    } cases[] = {
        {&TuClientApp::ShowRegister, "ShowRegister"},
        {&TuClientApp::ShowChangePassword, "ShowChangePassword"},
        {&TuClientApp::ShowGetBackPassword, "ShowGetBackPassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, since all three operations write the same text and colour.
        view_->statusLabels[0] = {};
        LogCapture log;
        (app.*c.operation)();
        EXPECT_TRUE(log.Has(std::string(c.name) + " 暂不可用"));
        EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("该功能暂未开放"));
        EXPECT_EQ(view_->statusLabels[0].color, kColorYellow);
    }

    view_->hasAccountDialogs = true;
    view_->statusLabels[0] = {};
    app.ShowRegister();
    app.ShowChangePassword();
    app.ShowGetBackPassword();
    EXPECT_EQ(view_->dialogsShown, (QStringList{QStringLiteral("Register"), QStringLiteral("ChangePassword"),
                                                QStringLiteral("GetBackPassword")}));
    // The register dialog gets the controller's own server information, not a copy.
    EXPECT_EQ(view_->registerModel, &app.ServerInfo());
    EXPECT_TRUE(view_->statusLabels[0].text.isEmpty());

    app.SetMainView(nullptr);
    app.StartGame(); // no window: nothing to show, nothing to break
    app.ShowSettings();
    app.DropResolutionList();
}

TEST_F(ControllerTest, AntiCheatReportsReachTheWindowAndTheClients)
{
    TuClientApp& app = Start();
    app.AntiCheatReport(TAntiCheatReport::arSpeed);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统速度不正常，请勿使用加速软件"));
    EXPECT_EQ(view_->statusLabels[0].color, kColorRed);
    app.AntiCheatReport(TAntiCheatReport::arCheatProgram);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统内运行有外挂软件"));
    // The game clients get the number of each report: 0 for the speed report, then 1 for the cheat
    // program, in the order they were made.
    EXPECT_EQ(microClients_.reports, (std::vector<int>{0, 1}));
}

// The launcher's own connection, to a login server on loopback: connecting enables the action buttons,
// the server going away disables them again.
TEST_F(ControllerTest, TheLaunchersLoginConnectionEnablesTheActionButtonsWhileConnected)
{
    // No port is given, so the system picks a free one, and the server item below takes it from
    // serverPort.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    // Built by hand and not with Start, because the fixture would put in its recording connector.
    // These parts name none, so the controller uses its own connection.
    TuClientAppParts parts;
    parts.loadExeInfo = [](AExecutableStructure&) { return true; };
    parts.serverListAddresses = [] { return ServerListAddresses{QStringLiteral("local"), {}, {}}; };
    controller_ = std::make_unique<TuClientApp>(QStringLiteral("测试登陆器"), std::move(parts));
    TuClientApp& app = *controller_;
    FakeMainView view;
    view.statusLabels.resize(1);
    view.tree.controller = &app;
    app.SetMainView(&view);
    TServerItem* item = app.ServerInfo().ServerList.Add();
    item->GroupName = QStringLiteral("组");
    item->DisplayName = QStringLiteral("本机");
    item->Host = QStringLiteral("127.0.0.1");
    item->Port = server.serverPort();
    app.FillServerTree();

    EXPECT_FALSE(
        app.AccountRequests()->RequestChangePassword(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")))
        << "nothing to send before a connection";
    app.TreeChangeNode(view.tree.Find(QStringLiteral("本机")));
    EXPECT_EQ(view.statusLabels[0].text, QStringLiteral("正在连接服务器"));
    // An unset optional does not equal true, so this waits for the buttons to be enabled
    // explicitly.
    ASSERT_TRUE(WaitFor([&view] { return view.actionButtonsEnabled == true; }));
    EXPECT_EQ(view.statusLabels[0].text, QStringLiteral("服务器状态良好"));
    EXPECT_EQ(view.statusLabels[0].color, kColorGreen);

    // The client may know of the connection before the server object has taken it, so this lets
    // the event loop run until the socket can be fetched.
    ASSERT_TRUE(WaitFor([&server] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    // Closes from the server's side, so the launcher has to notice the loss by itself.
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&view] { return view.actionButtonsEnabled == false; }));
    EXPECT_EQ(view.statusLabels[0].text, QStringLiteral("服务器连接断开"));
    EXPECT_EQ(view.statusLabels[0].color, kColorRed);
    // The view is a local and goes before the controller, which belongs to the fixture, so the
    // controller must let go of it here.
    app.SetMainView(nullptr);
}

namespace {

// Update steps that record what the controller asked and finish when the test says so.
class HeldUpdates : public IStartupUpdates
{
public:
    void RunUpgrade(bool repair, std::function<void()> done) override
    {
        calls << (repair ? QStringLiteral("repair") : QStringLiteral("upgrade"));
        Hold(std::move(done));
    }
    void CheckLauncherUpdate(std::function<void(bool)> done) override
    {
        calls << QStringLiteral("launcher");
        if (scheduleReplacement) {
            // Reports that a replacement is scheduled. It goes through the event loop, so the
            // controller is not called back while it is still inside this call.
            QTimer::singleShot(0, [done] { done(true); });
            return;
        }
        // Turns the callback that takes a flag into a plain one that Hold can keep. False means
        // that the launcher is up to date and the sequence goes on.
        Hold([done] { done(false); });
    }
    void RegisterOnDemandFiles() override { calls << QStringLiteral("on-demand"); }
    void RunCriticalUpdate(std::function<void()> done) override
    {
        calls << QStringLiteral("critical");
        Hold(std::move(done));
    }
    void RunBackgroundUpdate(std::function<void()> done) override
    {
        calls << QStringLiteral("background");
        // Background files take their time: the run stays under way until the test ends it.
        held = std::move(done);
    }
    // Only a held callback counts as running. A step whose end is already posted to the event loop
    // does not.
    bool Running() const override { return static_cast<bool>(held); }
    void Cancel() override
    {
        ++cancels;
        // The callback is dropped without being called, so a cancelled step never reports its end.
        held = nullptr;
    }

    void Hold(std::function<void()> done)
    {
        if (holdNext) {
            held = std::move(done);
            return;
        }
        // Ends the step from the event loop, after the call that started it has returned, as a
        // real transfer would.
        QTimer::singleShot(0, [done] { done(); });
    }
    void Release()
    {
        // The member is emptied before the call, so Running is already false inside the callback,
        // and a step started from there can be held without being overwritten.
        if (auto done = std::exchange(held, nullptr)) {
            done();
        }
    }

    QStringList calls;
    std::function<void()> held;
    bool holdNext = false;
    bool scheduleReplacement = false;
    int cancels = 0;
};

class ControllerStartupTest : public ControllerTest
{
protected:
    // Starts the controller with recording update steps. The factory must be set before Start,
    // because the controller creates its steps there and the reference is returned right
    // afterwards.
    HeldUpdates& StartWithUpdates(const QString& address = QStringLiteral("local"))
    {
        createUpdates_ = [this](TUpdateStepsContext) {
            auto made = std::make_unique<HeldUpdates>();
            // The controller owns the steps. This pointer is only borrowed and is valid as long as
            // that controller lives.
            updates_ = made.get();
            return made;
        };
        Start(address);
        view_->tree.controller = controller_.get();
        return *updates_;
    }

    HeldUpdates* updates_ = nullptr;
};

// The sequence ends with the critical run. The background run starts after it and does not keep
// the player from selecting and connecting.
TEST_F(ControllerStartupTest, PlayBeginsWhenTheCriticalRunEndsWhileBackgroundFilesStillArrive)
{
    HeldUpdates& updates = StartWithUpdates();
    RunStartupSequence();
    EXPECT_EQ(updates.calls,
              (QStringList{QStringLiteral("upgrade"), QStringLiteral("launcher"), QStringLiteral("on-demand"),
                           QStringLiteral("critical"), QStringLiteral("background")}));
    EXPECT_TRUE(updates.Running()) << "the background run is still under way";
    // Busy covers the start-up sequence and Running the update steps, so here one is false while
    // the other is true.
    EXPECT_FALSE(controller_->Busy());
    EXPECT_TRUE(controller_->AllowTreeChange());
    // The default server (the last of the three local ones) is connected to meanwhile.
    ASSERT_EQ(connector_.connects.size(), 1u);
    EXPECT_EQ(connector_.connects[0].Address, QStringLiteral("192.168.1.1"));
    FakeServerTree::Node* other = view_->tree.Find(QStringLiteral("本地测试(127.0.0.1:7000)"));
    ASSERT_NE(other, nullptr);
    view_->tree.Select(other);
    EXPECT_EQ(view_->tree.refusedSelections, 0);
    ASSERT_EQ(connector_.connects.size(), 2u);
    EXPECT_EQ(connector_.connects[1].Address, QStringLiteral("127.0.0.1"));
    updates.Release();
}

// The held background run stands for an update under way. Repair must tell the player and start
// nothing, and once the run is released the same call goes through.
TEST_F(ControllerStartupTest, RepairIsRefusedWhileAnUpdateRuns)
{
    HeldUpdates& updates = StartWithUpdates();
    RunStartupSequence();
    ASSERT_TRUE(updates.Running());
    LogCapture log;
    controller_->Repair();
    EXPECT_FALSE(updates.calls.contains(QStringLiteral("repair")));
    EXPECT_EQ(view_->statusLabels[0].color, kColorYellow);
    EXPECT_FALSE(view_->statusLabels[0].text.isEmpty());
    updates.Release();
    controller_->Repair();
    EXPECT_TRUE(updates.calls.contains(QStringLiteral("repair")));
}

// Quits while the server directory is still being fetched, which is the first transfer of the
// sequence. The end must be reported within a second, without waiting for the transfer to time
// out.
TEST_F(ControllerStartupTest, QuittingDuringATransferEndsTheSequenceAtOnce)
{
    SilentServer silent;
    HeldUpdates& updates = StartWithUpdates(silent.Url(QStringLiteral("/mod.json")));
    bool finished = false;
    QObject::connect(controller_.get(), &TuClientApp::StartupFinished, [&finished] { finished = true; });
    LogCapture log;
    controller_->BeginStartup();
    // The connection shows that the request is really under way. Closing earlier would test
    // something else.
    ASSERT_TRUE(WaitFor([&] { return silent.Connections() == 1; }));
    QElapsedTimer clock;
    clock.start();
    controller_->CloseLauncher();
    EXPECT_TRUE(WaitFor([&finished] { return finished; }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    // The condition never holds, so this just runs the event loop for 300 ms. A step or a fallback
    // that came late would show up in the checks below.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(updates.calls.isEmpty()) << "no later step runs";
    EXPECT_FALSE(log.HasContaining("正在尝试获取1号备用列表")) << "nor does the directory fall back";
    EXPECT_EQ(view_->closeRequests, 1);
    EXPECT_TRUE(connector_.connects.empty());
}

// When the launcher check reports a scheduled replacement, the sequence stops there: the window is
// asked to close and the critical run does not start.
TEST_F(ControllerStartupTest, AScheduledReplacementEndsTheLauncherWithoutSelectingOrConnecting)
{
    HeldUpdates& updates = StartWithUpdates();
    updates.scheduleReplacement = true;
    LogCapture log;
    RunStartupSequence();
    EXPECT_TRUE(log.Has("登陆器需要更新, 退出"));
    EXPECT_EQ(view_->closeRequests, 1);
    EXPECT_TRUE(connector_.connects.empty()) << "no login connection while quitting";
    EXPECT_EQ(view_->tree.selected, nullptr);
    EXPECT_FALSE(updates.calls.contains(QStringLiteral("critical")));
    // The tree stays closed for changes, so no default server can be selected on the way out.
    EXPECT_FALSE(controller_->AllowTreeChange());
}

} // namespace
