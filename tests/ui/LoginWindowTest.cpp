// The launcher's window, controller and login-server connection together, against the login server and
// the account service simulators. The window shows the built-in local test list, whose first server is
// 127.0.0.1:7000 and whose other two live on private addresses: every test runs in a network namespace of
// its own, where that port is free and those addresses cannot be reached.
#include "common/EventWait.h"
#include "common/GameClientReport.h"
#include "common/NginxServer.h"
#include "common/PrivateNetwork.h"
#include "common/PrivateUserFolders.h"
#include "common/TestPaths.h"
#include "core/ClientApp.h"
#include "core/IuApplication.h"
#include "core/SettingsFile.h"
#include "deployment/DeploymentSettings.h"
#include "peers/AccountServiceSimulator.h"
#include "peers/LoginServerSimulator.h"
#include "ui/MainWindow.h"
#include "ui/NewAccountDialog.h"
#include "ui/SkinBuilder.h"
#include "ui/TuLable.h"
#include "ui/TuTreeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace skinbuilder;
using namespace std::chrono_literals;

namespace {

constexpr quint16 kLocalLoginPort = 7000;
constexpr auto kConnectTimeout = 20s;
const char* const kActionButtons[] = {"Start", "Register", "GetBack", "ChangePass"};

QString Title()
{
    return QStringLiteral("登录窗口测试");
}

ComponentObject Placed(const char* className, const char* name, int left, int top, int width, int height)
{
    return Obj(className, name,
               {P("Left", Int(left)), P("Top", Int(top)), P("Width", Int(width)), P("Height", Int(height))});
}

// A main window with a server tree, the four action buttons and a status line.
ComponentObject LoginSkin()
{
    return Obj("TuForm", "MainForm", {},
               {
                   Placed("TuTreeView", "Tree", 10, 10, 260, 300),
                   Placed("TuStartBtton", "Start", 300, 20, 80, 26),
                   Placed("TuRegisterButton", "Register", 300, 60, 80, 26),
                   Placed("TuGetBackPassButton", "GetBack", 300, 100, 80, 26),
                   Placed("TuChangePassButton", "ChangePass", 300, 140, 80, 26),
                   Placed("TuInfLable", "Status", 10, 330, 400, 20),
               });
}

// A left click at a point of the widget, as the player's mouse gives it.
void Click(QWidget* widget, QPoint at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A message box as the player saw it.
struct TShownMessage
{
    QString caption;
    QString text;
};

// Answers every message box the launcher opens with OK, as the player would, and records it.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(10);
    }

    std::vector<TShownMessage> shown;

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        shown.push_back({box->windowTitle(), box->text()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->accept();
        }
    }

    QTimer timer_;
};

// The launcher as start-up assembles it, on the local test list: the controller with its own
// login-server connection, the skinned window handed to it, and the start-up sequence running. The
// settings file lives in a private temporary folder; a stored default server is written into it first,
// as the demo seeds it.
class LocalListLauncher
{
public:
    // The server list comes from `serverListAddress` ("local": the built-in local test list); `prepare` is
    // given the launcher's folder before the launcher starts.
    explicit LocalListLauncher(std::optional<int> storedDefaultServer,
                               const QString& serverListAddress = QStringLiteral("local"),
                               const std::function<void(const std::filesystem::path&)>& prepare = {})
    {
        ::setenv("TMPDIR", temp_.Path().c_str(), 1);
        if (prepare) {
            prepare(temp_.Path());
        }
        TuClientAppParts parts;
        parts.loadExeInfo = [](AExecutableStructure& record) {
            record.sTitle = Title().toStdString();
            record.nGMNum = 7;
            return true;
        };
        parts.serverListAddresses = [serverListAddress] { return ServerListAddresses{serverListAddress, {}, {}}; };
        parts.launcherFile = [this] {
            TLauncherFile launcher;
            launcher.Folder = QString::fromStdString(temp_.Path().string() + "/");
            launcher.FileName = QStringLiteral("launcher");
            launcher.Path = launcher.Folder + launcher.FileName;
            return launcher;
        };
        controller_ = std::make_unique<TuClientApp>(Title(), std::move(parts));
        if (storedDefaultServer) {
            QFile file(controller_->SettingsFileName());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("\uFEFF[客户端]\r\n默认服务器=%1\r\n").arg(*storedDefaultServer).toUtf8());
        }
        // The buttons reach the controller through the process-wide reference, which start-up sets.
        g_AppIntf = std::shared_ptr<IuApplication>(std::shared_ptr<void>(), controller_.get());
        window_ = std::make_unique<TMainForm>(controller_.get());
        window_->Build(Package(LoginSkin()));
        window_->show();
        window_->AttachController();
    }

    ~LocalListLauncher()
    {
        g_AppIntf.reset();
        Close();
        ::unsetenv("TMPDIR");
    }

    LocalListLauncher(const LocalListLauncher&) = delete;
    LocalListLauncher& operator=(const LocalListLauncher&) = delete;

    // Ends the launcher: the controller saves the settings file.
    void Close()
    {
        window_.reset();
        controller_.reset();
    }

    QString SettingsFile() const { return SettingsFilePath(Title()); }
    TuClientApp& Controller() { return *controller_; }
    TMainForm& Window() { return *window_; }

    template <typename T>
    T* Find(const char* name) const
    {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

    QString StatusText() const { return Find<TuInfLable>("Status")->text(); }
    QColor StatusColour() const { return Find<TuInfLable>("Status")->palette().color(QPalette::WindowText); }

    // The names of the action buttons whose state is not the one given.
    std::vector<std::string> ButtonsNot(bool enabled) const
    {
        std::vector<std::string> others;
        for (const char* name : kActionButtons) {
            if (Find<QWidget>(name)->isEnabled() != enabled) {
                others.emplace_back(name);
            }
        }
        return others;
    }

    // The tree node whose text names the host.
    QTreeWidgetItem* ServerNode(const QString& host) const
    {
        auto* tree = Find<TuTreeView>("Tree");
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->parent() != nullptr && (*it)->text(0).contains(host)) {
                return *it;
            }
        }
        return nullptr;
    }

    void ClickNode(QTreeWidgetItem* node) const
    {
        auto* tree = Find<TuTreeView>("Tree");
        Click(tree->viewport(), tree->visualItemRect(node).center());
    }

    bool WaitForStatus(const QString& text) const
    {
        return WaitFor([&] { return StatusText() == text; }, kConnectTimeout);
    }

private:
    testpaths::TempDir temp_;
    PrivateUserFolders userFolders_{temp_.Path()};
    std::unique_ptr<TuClientApp> controller_;
    std::unique_ptr<TMainForm> window_;
};

TEST(LoginWindow, TheStoredServerConnectsAtStartupAndTheButtonsFollowTheConnection)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    TLoginServerSimulator loginServer{std::string(deployment::kCoderDefaultKey)};
    ASSERT_TRUE(loginServer.Listen(kLocalLoginPort));
    // Position 2 of the expanded tree: the group node first, then 127.0.0.1.
    LocalListLauncher launcher(2);
    EXPECT_EQ(launcher.ButtonsNot(false), std::vector<std::string>{}) << "enabled before any connection";

    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器状态良好"))) << launcher.StatusText().toStdString();
    EXPECT_EQ(launcher.StatusColour(), QColor(Qt::green));
    EXPECT_EQ(launcher.ButtonsNot(true), std::vector<std::string>{}) << "still disabled";
    EXPECT_EQ(launcher.Controller().SelectedServer().Address, QStringLiteral("127.0.0.1"));
    QTreeWidgetItem* node = launcher.ServerNode(QStringLiteral("127.0.0.1"));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isSelected());
    EXPECT_TRUE(WaitFor([&] { return loginServer.HandshakesPassed() == 1; }, kConnectTimeout));
    EXPECT_EQ(loginServer.HandshakesFailed(), 0);

    loginServer.Stop();
    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器连接断开"))) << launcher.StatusText().toStdString();
    EXPECT_EQ(launcher.StatusColour(), QColor(Qt::red));
    EXPECT_EQ(launcher.ButtonsNot(false), std::vector<std::string>{}) << "still enabled";
}

TEST(LoginWindow, ClickingTheLoopbackServerConnectsAndIsStoredAsTheDefault)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    TLoginServerSimulator loginServer{std::string(deployment::kCoderDefaultKey)};
    ASSERT_TRUE(loginServer.Listen(kLocalLoginPort));
    LocalListLauncher launcher(std::nullopt);

    // Nothing stored: the last node, 192.168.1.1, which this namespace cannot reach. (The package update
    // before it fails in red too: this list names no package address.)
    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器连接异常"))) << launcher.StatusText().toStdString();
    EXPECT_EQ(launcher.StatusColour(), QColor(Qt::red));
    EXPECT_EQ(launcher.Controller().SelectedServer().Address, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(launcher.ButtonsNot(false), std::vector<std::string>{});
    EXPECT_EQ(loginServer.HandshakesPassed(), 0);

    QTreeWidgetItem* node = launcher.ServerNode(QStringLiteral("127.0.0.1"));
    ASSERT_NE(node, nullptr);
    launcher.ClickNode(node);
    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器状态良好"))) << launcher.StatusText().toStdString();
    EXPECT_EQ(launcher.ButtonsNot(true), std::vector<std::string>{}) << "still disabled";
    EXPECT_TRUE(node->isSelected());
    EXPECT_EQ(launcher.Controller().SelectedServer().Address, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(WaitFor([&] { return loginServer.HandshakesPassed() >= 1; }, kConnectTimeout));

    // The next start selects the same node again.
    const QString settingsFile = launcher.SettingsFile();
    launcher.Close();
    TClientSettings saved;
    ASSERT_TRUE(LoadSettingsFile(settingsFile, saved));
    EXPECT_EQ(saved.DefaultServer, 2);
}

TEST(LoginWindow, TheRegisterButtonOpensTheNewAccountDialogAndTheServiceDecides)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    // The window registers at the deployment's service address; a service off this machine cannot be
    // played here.
    const QUrl serviceAddress(QString::fromUtf8(deployment::kAccountServiceBaseURL.data(),
                                                static_cast<qsizetype>(deployment::kAccountServiceBaseURL.size())));
    if (serviceAddress.host() != u"127.0.0.1" && serviceAddress.host() != u"localhost") {
        GTEST_SKIP() << "the account service is not on loopback in this deployment";
    }
    TAccountServiceSimulator accountService;
    ASSERT_TRUE(accountService.Listen(static_cast<quint16>(serviceAddress.port(80))));
    TLoginServerSimulator loginServer{std::string(deployment::kCoderDefaultKey)};
    ASSERT_TRUE(loginServer.Listen(kLocalLoginPort));
    LocalListLauncher launcher(2);
    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器状态良好"))) << launcher.StatusText().toStdString();
    MessageBoxAnswerer answerer;

    const struct
    {
        int serviceStatus; // 0: the service's own answer
        const char* account;
        const char16_t* message;
        bool dialogOpenAfter;
    } cases[] = {
        {0, "player01", u"注册成功。", false},
        {500, "player02", u"注册失败, 原因:HTTP/1.1 500 Internal Server Error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        accountService.SetFixedAnswer(c.serviceStatus, "text/html", "<h1>down</h1>");
        auto* registerButton = launcher.Find<QWidget>("Register");
        Click(registerButton, registerButton->rect().center());
        auto* dialog = launcher.Window().findChild<TFrmNewAccount*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());

        dialog->edID->setText(QString::fromLatin1(c.account));
        dialog->edPwd->setText(QStringLiteral("secret1"));
        dialog->edPwd1->setText(QStringLiteral("secret1"));
        dialog->edQ1->setText(QStringLiteral("宠物的名字"));
        dialog->edA1->setText(QStringLiteral("小白"));
        const std::size_t before = answerer.shown.size();
        dialog->sbOK->click();
        ASSERT_TRUE(WaitFor([&] { return answerer.shown.size() > before; }, kConnectTimeout));

        EXPECT_EQ(answerer.shown.back().caption, QStringLiteral("提示"));
        EXPECT_EQ(answerer.shown.back().text, QString::fromUtf16(c.message));
        EXPECT_EQ(dialog->isVisible(), c.dialogOpenAfter);
        const TAccountServiceSimulator::TRequest& request = accountService.LastRequest();
        EXPECT_EQ(request.path, QByteArray("/user/reg"));
        EXPECT_TRUE(request.signatureValid);
        EXPECT_EQ(request.fields.value(QStringLiteral("username")), QLatin1String(c.account));
        EXPECT_EQ(request.fields.value(QStringLiteral("promote_id")), QStringLiteral("7"));
    }
    EXPECT_EQ(accountService.RequestCount(), 2);
    EXPECT_TRUE(accountService.HasAccount(QStringLiteral("player01")));
    // Registration goes to the service alone; the login server stays connected and hears nothing of it.
    EXPECT_EQ(launcher.StatusText(), QStringLiteral("服务器状态良好"));
    EXPECT_TRUE(loginServer.Requests().empty());
}

} // namespace

// The whole road of a game start through the window: the operator's documents from nginx name
// 127.0.0.1:7000 with an identifier, the launcher connects to it, the player presses start, and the game
// client (the fake one, as Game.exe in the game folder) receives a launch text and env.json that decipher
// to that server and the launcher's numbers; the launcher then ends.
TEST(LoginWindow, PressingStartHandsTheChosenServerToTheGameClientAndEnds)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    NginxServer web;
    web.WriteFile("srvlist.json", R"({"resVer":"1","srvRoot":"","serverGroup":[{"tag":1,"hide":0,"name":"一区"}],)"
                                  R"("custom":{},"serverData":[{"tag":1,"mainsrvid":1,"state":1,"srvip":"127.0.0.1",)"
                                  R"("srvid":"1001","srvname":"本地服","port":"7000","beta":"0","urlsuffix":"",)"
                                  R"("name_color":"#FFFFFF"}]})");
    web.WriteFile("modinfo.json", R"({"resVer":"1","modData":[{"id":"1","srvlist":")" +
                                      web.Url(QStringLiteral("/srvlist.json")).toUtf8() + R"("}]})");
    TLoginServerSimulator loginServer{std::string(deployment::kCoderDefaultKey)};
    ASSERT_TRUE(loginServer.Listen(kLocalLoginPort));
    // Not inside a game folder and nothing remembered: the game folder is "GameClient" + channel beside the
    // launcher, where the game's program already is.
    std::filesystem::path gameFolder;
    LocalListLauncher launcher(std::nullopt, web.Url(QStringLiteral("/modinfo.json")),
                               [&](const std::filesystem::path& launcherFolder) {
                                   gameFolder = launcherFolder / "GameClient0";
                                   std::filesystem::create_directories(gameFolder);
                                   std::filesystem::copy_file(LAUNCHER_FAKE_GAME_CLIENT, gameFolder / "Game.exe");
                               });
    ASSERT_TRUE(launcher.WaitForStatus(QStringLiteral("服务器状态良好"))) << launcher.StatusText().toStdString();
    EXPECT_EQ(launcher.Controller().SelectedServer().Address, QStringLiteral("127.0.0.1"));

    MessageBoxAnswerer answerer;
    auto* start = launcher.Find<QWidget>("Start");
    Click(start, start->rect().center());

    std::optional<GameClientReport> report;
    ASSERT_TRUE(WaitFor([&] { return (report = GameClientReport::Read(gameFolder)).has_value(); }, 30s))
        << launcher.StatusText().toStdString();
    EXPECT_TRUE(answerer.shown.empty()) << answerer.shown.front().text.toStdString();
    EXPECT_EQ(std::filesystem::path(report->folder), gameFolder);
    const auto record = DecodeLaunchText(report->argument);
    ASSERT_EQ(record.size(), 764u);
    EXPECT_EQ(ShortTextAt(record, 31), "127.0.0.1");
    EXPECT_EQ(Int32At(record, 348), 7000);
    EXPECT_GE(Int32At(record, 368), 10000) << "the micro-client channel's port";
    const QJsonObject env = DecodeEnvJsonFile(report->envJson);
    EXPECT_EQ(env.value(QStringLiteral("serverId")).toInt(), 1001);
    EXPECT_EQ(env.value(QStringLiteral("gm")).toInt(), 7);
    EXPECT_TRUE(WaitFor([&] { return !launcher.Window().isVisible(); }, 10s)) << "the launcher did not end";
}
