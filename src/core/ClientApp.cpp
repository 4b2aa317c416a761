#include "core/ClientApp.h"

#include "accounts/AccountService.h"
#include "core/AntiCheatMonitor.h"
#include "core/DateTimeText.h"
#include "core/ExeInfo.h"
#include "core/GameFolder.h"
#include "core/GameStart.h"
#include "core/HostNames.h"
#include "core/MicroClientChannel.h"
#include "core/MicroClients.h"
#include "core/ProcessExeInfo.h"
#include "core/RegistryPath.h"
#include "core/SettingsFile.h"
#include "core/SkinPackageFile.h"
#include "core/StartupUpdateSteps.h"
#include "core/StartupUpdates.h"
#include "game/DownLoaderManager.h"
#include "game/MiniClientStay.h"
#include "net/QtDebugLog.h"
#include "net/WebAddress.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace {

// Only for the rule of one controller per process.
TuClientApp* g_instance = nullptr;

constexpr int kStartupDelayMs = 10;
// How often a launcher staying for its micro-clients looks whether they are done.
constexpr int kStayCheckMs = 250;

const QString kChooseServer = QStringLiteral("请选择服务器...");
const QString kCloseQuestion = QStringLiteral("关闭登陆器的同时客户端也将会被关闭，确定执行吗吗？");

// The executable's file name without its extension.
QString DefaultTitle()
{
    return QFileInfo(QString::fromStdString(platform::ExecutablePath())).completeBaseName();
}

bool IsUsable(const TServerItem* server)
{
    return server != nullptr && !server->Host.isEmpty() && server->Port > 0;
}

// Srvid as a number. The local test servers have none (or a text): they count as no server id (0), while
// the connection itself still goes ahead.
int ServerIdOf(const TServerItem& server)
{
    bool ok = false;
    const int id = server.Srvid.trimmed().toInt(&ok, 10);
    if (!ok) {
        DebugLogText(QStringLiteral("Srvid(%1) 不是数字").arg(server.Srvid));
        return 0;
    }
    return id;
}

} // namespace

TuClientApp::TuClientApp(TuClientAppParts parts, QObject* parent) : QObject(parent), title_(DefaultTitle())
{
    Q_ASSERT_X(g_instance == nullptr, "TuClientApp", "one controller per process");
    g_instance = this;

    LoadSetting();

    AExecutableStructure record;
    if (parts.loadExeInfo ? parts.loadExeInfo(record) : LoadExeInfo(record)) {
        ProcessExeInfo() = record;
    }
    selected_.ServerId = 0;

    startupTimer_.setInterval(kStartupDelayMs);
    startupTimer_.setSingleShot(true);
    connect(&startupTimer_, &QTimer::timeout, this, &TuClientApp::RunStartupSequence);

    serverDirectory_ = std::make_unique<TServerListRetrieval>(
        *this, parts.serverListAddresses ? std::move(parts.serverListAddresses) : ReadServerListAddresses);

    loginConnector_ = parts.createLoginConnector ? parts.createLoginConnector(*this) : CreateLoginConnection(*this);
    // The game folder is settled by the start-up sequence: the channel asks for it when it starts listening.
    microClients_ = parts.createMicroClients
                        ? parts.createMicroClients()
                        : std::make_unique<TMicroClientChannel>(serverInfo_, [] { return g_sOrenPath; });
    updates_ = parts.createUpdates ? parts.createUpdates(*this) : CreateStartupUpdateSteps(*this);
    tick_ = parts.tick ? std::move(parts.tick) : SystemTick;
    accountService_ = std::make_unique<TAccountService>(ProcessExeInfo().nGMNum);
    launcherFile_ = parts.launcherFile ? std::move(parts.launcherFile) : TLauncherFile::Running;
    monitor_ = parts.createMonitor
                   ? parts.createMonitor()
                   : std::make_unique<TAntiCheatMonitor>(TMonitorSources{}, TAntiCheatMonitor::DeployedCheatPrograms());
    connect(monitor_.get(), &TAntiCheatMonitor::Report, this, &TuClientApp::AntiCheatReport);
}

TuClientApp::~TuClientApp()
{
    SaveSetting();
    // The retrieval's worker must be gone before the model it fills.
    serverDirectory_.reset();
    loginConnector_.reset();
    g_instance = nullptr;
}

std::vector<std::uint8_t> TuClientApp::SkinPackage() const
{
    return ReadSkinPackage(platform::ExecutablePath(), ProcessExeInfo());
}

QString TuClientApp::SettingsFileName() const
{
    return SettingsFilePath(title_);
}

void TuClientApp::LoadSetting()
{
    LoadSettingsFile(SettingsFileName(), settings_);
}

void TuClientApp::SaveSetting()
{
    SaveSettingsFile(SettingsFileName(), settings_);
}

void TuClientApp::PrintStatus(int kind, const QString& text)
{
    DebugLogText(QStringLiteral("Print ") + text);
    if (view_ == nullptr) {
        return;
    }
    std::optional<TColor> color;
    switch (kind) {
    case statuskind::kNormal:
        color = kColorGreen;
        break;
    case statuskind::kError:
        color = kColorRed;
        break;
    case statuskind::kNotice:
        color = kColorYellow;
        break;
    default:
        break;
    }
    for (int i = 0; i < view_->StatusLabelCount(); ++i) {
        if (color) {
            view_->SetStatusLabelColor(i, *color);
        }
        view_->SetStatusLabelText(i, text);
    }
}

void TuClientApp::EnableActionButtons(bool enable)
{
    if (view_ != nullptr) {
        view_->SetActionButtonsEnabled(enable);
    }
}

void TuClientApp::BeginStartup()
{
    if (!startupBegun_) {
        startupBegun_ = true;
        startupTimer_.start();
    }
    if (view_ != nullptr && view_->HasAccountEdit() && !settings_.DefaultAccount.isEmpty()) {
        view_->SetAccountText(settings_.DefaultAccount);
    }
}

// The start-up sequence, once: the game folder and what belongs in it, the resolution list, the server
// directory, the updates, the desktop shortcut and the anti-cheat monitor. Each step answers whether the
// sequence goes on; a failed server directory ends it (and clears the busy flag), a scheduled launcher
// replacement ends the application.
void TuClientApp::RunStartupSequence()
{
    const std::function<bool()> steps[] = {
        [this] {
            SettleInstall();
            return true;
        },
        [this] {
            FillResolutions();
            return true;
        },
        [this] { return serverDirectory_->CheckServerInfo(); },
        [this] {
            if (updates_) {
                updates_->RunUpgrade(false);
            }
            return true;
        },
        [this] {
            if (updates_ && updates_->CheckLauncherUpdate()) {
                DebugLogText(QStringLiteral("登陆器需要更新, 退出"));
                EndApplication();
                return false;
            }
            return true;
        },
        [this] {
            CreateShortcutStep();
            RunUpdateSteps();
            monitor_->Start();
            return true;
        },
    };
    for (const auto& step : steps) {
        if (!step()) {
            break;
        }
    }
    EndStartupSequence();
}

QString TuClientApp::AppName() const
{
    const QString name = QString::fromStdString(ProcessExeInfo().sAppName);
    // Without a name of its own the launcher keeps its file's.
    return name.isEmpty() ? QFileInfo(launcher_.Path).completeBaseName() : name;
}

void TuClientApp::SettleInstall()
{
    launcher_ = launcherFile_();
    const bool installed = SettleGameFolder(launcher_, ProcessExeInfo().nGMChannel);
    if (!installed) {
        CopyLauncherIntoGameFolder(launcher_, LauncherFileName(AppName()));
    }
    EnsureGameProgram(g_sOrenPath);
}

void TuClientApp::CreateShortcutStep()
{
    DebugLogText(QStringLiteral("uHomePath (%1)").arg(launcher_.Folder));
    const QString target = g_sOrenPath + LauncherFileName(AppName());
    DebugLogText(QStringLiteral("创建快捷方式  ExeName(%1) Title(%2)").arg(g_sOrenPath + AppName(), AppName()));
    // An operator who turns the flag off expects no shortcut.
    if (!serverInfo_.CreateShortCut) {
        DebugLogText(QStringLiteral("CreateShortCut=false, 不创建快捷方式"));
        return;
    }
    CreateDesktopShortcut(target, AppName());
}

void TuClientApp::RunUpdateSteps()
{
    if (!updates_) {
        return;
    }
    updates_->RegisterOnDemandFiles();
    if (serverInfo_.SystemUpdateCount() > 0) {
        updates_->RunCriticalUpdate();
    }
    if (serverInfo_.BackgroundUpdateCount() > 0) {
        updates_->RunBackgroundUpdate();
    }
}

void TuClientApp::SetGameFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    g_sOrenPath = WithTrailingDelimiter(folder);
    WriteRegistryPath(1, kGameFolderKey, GameFolderValueName(ProcessExeInfo().nGMChannel), g_sOrenPath);
}

void TuClientApp::EndStartupSequence()
{
    busy_ = false;
    // A tree filled during the sequence could not take its default selection then.
    if (defaultSelectionPending_) {
        defaultSelectionPending_ = false;
        SelectDefaultServer();
    }
    emit StartupFinished();
}

void TuClientApp::FillResolutions()
{
    const int components = view_ != nullptr ? view_->ComponentCount() : 0;
    DebugLogText(
        QStringLiteral("载入分辨率 窗体控件数量:%1  分辨率序号:%2").arg(components).arg(settings_.ResolutionIndex));
    if (view_ == nullptr) {
        return;
    }
    const QStringList& list = ResolutionList();
    for (int i = 0; i < view_->ResolutionComboboxCount(); ++i) {
        view_->SetResolutionItems(i, list);
        if (settings_.ResolutionIndex < 0 || settings_.ResolutionIndex >= list.size()) {
            settings_.ResolutionIndex = kFallbackResolutionIndex;
        }
        view_->SelectResolution(i, settings_.ResolutionIndex);
        settings_.g_sResolution = list.at(settings_.ResolutionIndex);
    }
}

void TuClientApp::ResolutionComboboxChange(int item, const QString& text)
{
    if (item >= 0) {
        settings_.ResolutionIndex = item;
        settings_.g_sResolution = text;
    }
    DebugLogText(QStringLiteral("g_sResolution ") + settings_.g_sResolution);
}

void TuClientApp::FillServerTree()
{
    DebugLogText(QStringLiteral("开始载入游戏官网 ") + DateTimeText());
    if (view_ != nullptr) {
        for (int i = 0; i < view_->WebPageCount(); ++i) {
            view_->PrepareWebPage(i);
            if (!homePage_.isEmpty()) {
                view_->NavigateWebPage(i, homePage_);
            }
        }
        for (int i = 0; i < view_->UrlButtonCount(); ++i) {
            view_->EnableUrlButton(i, !view_->UrlButtonAddress(i).isEmpty());
        }
    }
    DebugLogText(QStringLiteral("载入游戏列表-开始 ") + DateTimeText());

    IServerTreeView* tree = view_ != nullptr ? view_->ServerTree() : nullptr;
    if (tree != nullptr) {
        tree->BeginUpdate();
        tree->Clear();
        const TServerList& servers = serverInfo_.ServerList;
        DebugLogText(QStringLiteral("%1  服务器列表 %2").arg(DateTimeText()).arg(servers.Count()));
        const int images = tree->ImageCount();
        const TServerItem* previous = nullptr;
        TreeNodeHandle groupNode = nullptr;
        for (int i = 0; i < servers.Count(); ++i) {
            TServerItem* server = servers.Items(i);
            DebugLogText(QStringLiteral("%1   %2  GroupName(%3) DisplayName(%4) StateText(%5)")
                             .arg(DateTimeText(), QString::number(i), server->GroupName, server->DisplayName,
                                  server->StateText()));
            if (previous == nullptr || groupNode == nullptr || previous->GroupName != server->GroupName) {
                groupNode = nullptr;
                for (int g = 0; g < tree->TopLevelCount() && groupNode == nullptr; ++g) {
                    TreeNodeHandle candidate = tree->TopLevelNode(g);
                    if (tree->NodeText(candidate).compare(server->GroupName, Qt::CaseInsensitive) == 0) {
                        groupNode = candidate;
                    }
                }
                if (groupNode == nullptr) {
                    groupNode = tree->AddTopLevel(server->GroupName, images > 0 ? 0 : -1);
                }
            }
            const int image = server->ImageIndex >= 0 && server->ImageIndex < images ? server->ImageIndex : -1;
            tree->AddChild(groupNode, server->DisplayName + server->StateText(), server, image);
            previous = server;
        }
        tree->ExpandAll();
        tree->EndUpdate();
        if (tree->NodeCount() == 0) {
            return;
        }
        // While the start-up sequence runs the tree refuses every selection; the default one then waits
        // for the sequence's end instead of being lost.
        if (busy_) {
            defaultSelectionPending_ = true;
        } else {
            SelectDefaultServer();
        }
        EnableActionButtons(false);
    }
    DebugLogText(QStringLiteral("载入游戏列表-完成 ") + DateTimeText());
}

void TuClientApp::SelectDefaultServer()
{
    IServerTreeView* tree = view_ != nullptr ? view_->ServerTree() : nullptr;
    if (tree == nullptr || tree->NodeCount() == 0) {
        return;
    }
    int position = settings_.DefaultServer;
    DebugLogText(QStringLiteral("设置默认服务器 %1").arg(position));
    if (position == 0) {
        position = tree->NodeCount();
        DebugLogText(QStringLiteral("不存在默认服务器 %1").arg(position));
    }
    if (position < 1) {
        return;
    }
    if (TreeNodeHandle node = tree->NodeAt(position - 1)) {
        tree->Select(node);
    }
}

int TuClientApp::DisplayPositionOf(TreeNodeHandle node) const
{
    IServerTreeView* tree = view_ != nullptr ? view_->ServerTree() : nullptr;
    if (tree == nullptr || node == nullptr) {
        return 0;
    }
    for (int i = 0; i < tree->NodeCount(); ++i) {
        if (tree->NodeAt(i) == node) {
            return i + 1;
        }
    }
    return 0;
}

void TuClientApp::ConnectToServer(TServerItem& server, const QString& address, int index,
                                  const std::function<void(int)>& progress)
{
    server.Available = true;
    progress(10);
    selected_.DisplayName = server.DisplayName;
    selected_.Key = server.Key;
    // A name that did not resolve goes as it is: the connection attempt then fails and says so.
    selected_.Address = address.isEmpty() ? server.Host : address;
    selected_.Port = server.Port;
    selected_.Index = index;
    progress(11);
    selected_.ServerId = ServerIdOf(server);
    progress(12);
    if (loginConnector_) {
        progress(13);
        loginConnector_->ConnectToServer(selected_);
    }
    progress(14);
}

void TuClientApp::TreeChangeNode(TreeNodeHandle node)
{
    DebugLogText(QStringLiteral("TreeChangeNode 1 "));
    EnableActionButtons(false);
    IServerTreeView* tree = view_ != nullptr ? view_->ServerTree() : nullptr;
    TServerItem* server = tree != nullptr && node != nullptr ? tree->NodeData(node) : nullptr;
    if (!IsUsable(server)) {
        PrintStatus(statuskind::kNotice, kChooseServer);
        return;
    }
    const QString address = IsIPv4Address(server->Host) ? server->Host : GetHostIP(server->Host);
    const int position = DisplayPositionOf(node);
    ConnectToServer(*server, address, position, [](int) {});
    settings_.DefaultServer = position;
    DebugLogText(
        QStringLiteral("TreeChangeNode SrvID=%1  Index=%2").arg(selected_.ServerId).arg(settings_.DefaultServer));
}

void TuClientApp::TreeMouseDown(TreeNodeHandle node)
{
    // Clicks on empty space do nothing; nor do clicks while the start-up sequence runs, since the tree
    // refuses the selection then and the click must not connect behind its back.
    if (node == nullptr || busy_) {
        return;
    }
    const auto step = [](int number) { DebugLogText(QStringLiteral("TreeMouseDown %1 ").arg(number)); };
    step(1);
    EnableActionButtons(false);
    step(2);
    IServerTreeView* tree = view_ != nullptr ? view_->ServerTree() : nullptr;
    TServerItem* server = tree != nullptr ? tree->NodeData(node) : nullptr;
    step(3);
    if (!IsUsable(server)) {
        PrintStatus(statuskind::kNotice, kChooseServer);
        return;
    }
    step(4);
    const bool dotted = IsIPv4Address(server->Host);
    step(5);
    QString address = server->Host;
    if (!dotted) {
        step(6);
        address = ResolveHost(server->Host);
        step(7);
    }
    step(8);
    DebugLogText(QStringLiteral("TreeMouseDown 9 %1").arg(address));
    const int position = DisplayPositionOf(node);
    ConnectToServer(*server, address, position, step);
    settings_.DefaultServer = position;
    step(15);
    DebugLogText(
        QStringLiteral("TreeMouseDown SrvID=%1  Index=%2").arg(selected_.ServerId).arg(settings_.DefaultServer));
}

void TuClientApp::ServerComboboxChange(TServerItem* chosen)
{
    if (busy_) {
        return;
    }
    EnableActionButtons(false);
    if (!IsUsable(chosen)) {
        PrintStatus(statuskind::kNotice, kChooseServer);
        return;
    }
    const QString address = IsIPv4Address(chosen->Host) ? chosen->Host : ResolveHost(chosen->Host);
    ConnectToServer(*chosen, address, -1, [](int) {});
    DebugLogText(QStringLiteral("ServerComboboxChange %1").arg(selected_.ServerId));
}

void TuClientApp::AccountReply(int ident, int recog)
{
    if (view_ != nullptr) {
        view_->ShowAccountReply(ident, recog);
    }
}

void TuClientApp::AntiCheatReport(TAntiCheatReport report)
{
    if (microClients_) {
        microClients_->ForwardAntiCheatReport(static_cast<int>(report));
    }
    switch (report) {
    case TAntiCheatReport::arSpeed:
        PrintStatus(statuskind::kError, QStringLiteral("发现系统速度不正常，请勿使用加速软件"));
        break;
    case TAntiCheatReport::arCheatProgram:
        PrintStatus(statuskind::kError, QStringLiteral("发现系统内运行有外挂软件"));
        break;
    }
}

void TuClientApp::NotAvailableYet(const QString& operation)
{
    DebugLogText(operation + QStringLiteral(" 暂不可用"));
    PrintStatus(statuskind::kNotice, QStringLiteral("该功能暂未开放"));
}

void TuClientApp::StartGame()
{
    if (selected_.ServerId == 0) {
        if (view_ != nullptr) {
            view_->ShowErrorMessage(QStringLiteral("提示"), QStringLiteral("请先选择游戏区！"));
        }
        return;
    }
    if (!microClients_ || (!microClients_->IsListening() && !microClients_->StartListening())) {
        PrintStatus(statuskind::kError, QStringLiteral("无法建立与客户端通信的信道！启动失败。"));
        return;
    }
    DebugLogText(QStringLiteral("开始启动游戏 "));
    if (!QFileInfo::exists(g_sOrenPath + kGameProgramName)) {
        PrintStatus(statuskind::kError, QStringLiteral("客户端文件“%1”不存在，无法启动游戏").arg(kGameProgramName));
        return;
    }
    const int running = startedClients_ != nullptr ? static_cast<int>(startedClients_->size()) : 0;
    if (running >= serverInfo_.MaxClient) {
        if (view_ != nullptr) {
            view_->ShowErrorMessage(QStringLiteral("提示"), QStringLiteral("不可打开更多的客户端！"));
        }
        return;
    }

    TGameStartInputs inputs{selected_, settings_, serverInfo_, ProcessExeInfo(), microClients_->Port()};
    const TGameStartResult result = StartGameClient(g_sOrenPath, inputs);
    if (!result.Error.isEmpty()) {
        PrintStatus(statuskind::kError, result.Error);
        return;
    }
    GameClientStarted(result.ProcessId);
}

void TuClientApp::GameClientStarted(std::int64_t processId)
{
    // In micro-client mode the launcher serves the client while it runs; otherwise its work is done.
    if (serverInfo_.EnabledMini && startedClients_ != nullptr) {
        startedClients_->push_back([processId] { return GameClientRunning(processId); });
        if (view_ != nullptr) {
            view_->HideWindow();
        }
        StayForMicroClients();
        return;
    }
    EndApplication();
}

void TuClientApp::StayForMicroClients()
{
    if (stay_) {
        return;
    }
    // The channel lives only as long as the launcher: it stays until its clients are done with it.
    stay_ = std::make_unique<TMiniClientStay>(tick_());
    stayTimer_.setInterval(kStayCheckMs);
    connect(&stayTimer_, &QTimer::timeout, this, [this] {
        if (stay_->MayEnd(microClients_->ConnectedClientCount(), tick_())) {
            stayTimer_.stop();
            DebugLogText(QStringLiteral("微端客户端已全部退出, 登陆器结束"));
            EndApplication();
        }
    });
    stayTimer_.start();
}

void TuClientApp::EndApplication()
{
    if (loginConnector_) {
        loginConnector_->CloseConnection();
    }
    if (view_ != nullptr) {
        view_->CloseApplication();
    } else {
        QCoreApplication::quit();
    }
}

void TuClientApp::Repair()
{
    if (!updates_) {
        NotAvailableYet(QStringLiteral("Repair"));
        return;
    }
    updates_->RunUpgrade(true);
}

void TuClientApp::ShowRegister()
{
    if (view_ == nullptr || !view_->ShowRegisterDialog(serverInfo_)) {
        NotAvailableYet(QStringLiteral("ShowRegister"));
    }
}

void TuClientApp::ShowChangePassword()
{
    if (view_ == nullptr || !view_->ShowChangePasswordDialog()) {
        NotAvailableYet(QStringLiteral("ShowChangePassword"));
    }
}

void TuClientApp::ShowGetBackPassword()
{
    if (view_ == nullptr || !view_->ShowGetBackPasswordDialog()) {
        NotAvailableYet(QStringLiteral("ShowGetBackPassword"));
    }
}

void TuClientApp::CloseLauncher()
{
    if (microClients_ && microClients_->ConnectedClientCount() > 0) {
        if (view_ == nullptr || !view_->AskYesNo(title_, kCloseQuestion)) {
            return;
        }
    }
    EndApplication();
}

void TuClientApp::OpenURL(const QString& address)
{
    DebugLogText(QStringLiteral("OpenURL ") + address);
    // An empty address (a URL button without one) has nothing to show.
    if (address.isEmpty()) {
        return;
    }
    if (view_ != nullptr && view_->WebPageCount() > 0) {
        view_->NavigateWebPage(view_->WebPageCount() - 1, address);
    }
    // Only web addresses go to the system: a skin must not be able to start a local program or open a file.
    const QUrl url(address.trimmed());
    if (!IsWebAddress(url)) {
        DebugLogText(QStringLiteral("OpenURL 只打开 http/https 地址: ") + address);
        return;
    }
    if (view_ != nullptr) {
        view_->OpenInBrowser(url);
    }
}

void TuClientApp::ShowSettings()
{
    if (view_ != nullptr && view_->ExecSettingsDialog(settings_)) {
        SaveSetting();
    }
}

void TuClientApp::DropResolutionList()
{
    if (view_ != nullptr && view_->ResolutionComboboxCount() > 0) {
        view_->ToggleResolutionDropDown(view_->ResolutionComboboxCount() - 1);
    }
}
