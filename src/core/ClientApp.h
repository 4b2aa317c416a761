#pragma once

#include "core/ClientSettings.h"
#include "core/InstallHousekeeping.h"
#include "core/IuApplication.h"
#include "core/LoginConnector.h"
#include "core/MainView.h"
#include "core/ServerDirectoryHost.h"
#include "core/ServerListRetrieval.h"
#include "directory/ServerInfo.h"
#include "launcherrecord/ExecutableRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IMicroClients;
class TMiniClientStay;
class IStartupUpdates;
class TAntiCheatMonitor;
class TAccountService;
class TuClientApp;

// The two kinds of report of the anti-cheat monitor.
enum class TAntiCheatReport
{
    arSpeed = 0,        // the system clock runs at an unusual speed
    arCheatProgram = 1, // a cheat program runs
};

// What the controller creates at construction. Left empty, each part is the launcher's own.
struct TuClientAppParts
{
    // Reads the embedded configuration (LoadExeInfo).
    std::function<bool(AExecutableStructure&)> loadExeInfo;
    // The server directory addresses, read again at every retrieval (ReadServerListAddresses).
    TServerListRetrieval::AddressSource serverListAddresses;
    // The connection to the selected login server (CreateLoginConnection).
    std::function<std::unique_ptr<ILoginConnector>(TuClientApp&)> createLoginConnector;
    // The micro-client channel (TMicroClientChannel).
    std::function<std::unique_ptr<IMicroClients>()> createMicroClients;
    // The update steps of the start-up sequence and the repair button (CreateStartupUpdateSteps).
    std::function<std::unique_ptr<IStartupUpdates>(TuClientApp&)> createUpdates;
    // The running launcher as the start-up sequence sees it (TLauncherFile::Running).
    std::function<TLauncherFile()> launcherFile;
    // The anti-cheat monitor, not yet started. Left empty, the system's clocks and processes with the
    // operator's list of cheat programs.
    std::function<std::unique_ptr<TAntiCheatMonitor>()> createMonitor;
    // The millisecond tick by which a launcher staying for its micro-clients counts (SystemTick when empty).
    std::function<std::uint32_t()> tick;
};

// The application controller: ties the skinned main window (through IMainView) to the player's settings,
// the server directory, the login-server connection, the account service and the button operations. One
// instance per process, created before any window and handed to the windows as they are made; it lives
// until shut-down; everything runs on the window's thread.
//
// The default server. The settings file keeps, under "默认服务器", the 1-based position of the server node
// the player picked, counted among all nodes of the fully expanded tree (groups and servers) in display
// order; 0 means none. Filling the tree selects the node at that position, or the last node (always a
// server) when none is stored, so that what the tree handlers store is exactly what the next fill selects
// for the same server list. A position past the last node selects nothing. The number is the one earlier
// launchers selected by; they stored a position among siblings instead, so a file they wrote may point at
// another node once.
class TuClientApp : public QObject, public IuApplication, public IServerDirectoryHost
{
    Q_OBJECT

public:
    // In order: reads the settings file named after the executable (the title is not known yet), the
    // embedded configuration into the process-wide record, and creates the start-up sequence timer, the
    // server directory, the login-server connection, the account service (for the operator number of the
    // record) and the micro-client channel. Busy until the start-up sequence ends.
    explicit TuClientApp(TuClientAppParts parts = {}, QObject* parent = nullptr);
    // Saves the settings file.
    ~TuClientApp() override;
    TuClientApp(const TuClientApp&) = delete;
    TuClientApp& operator=(const TuClientApp&) = delete;

    // The button operations.
    void StartGame() override;
    // Asks first when game clients hang on the micro-client channel; closes the login-server connection and
    // ends the application.
    void CloseLauncher() override;
    void ShowRegister() override;
    void ShowChangePassword() override;
    void ShowGetBackPassword() override;
    // Shows the address in the web page and opens http and https addresses in the system's browser.
    void OpenURL(const QString& address) override;
    // The settings dialog; OK saves the settings file.
    void ShowSettings() override;
    void Repair() override;
    void DropResolutionList() override;

    // The status line: kind 0 green, 1 red, 2 yellow; another kind keeps the colour.
    void PrintStatus(int kind, const QString& text) override;
    void LoadSetting() override;
    void SaveSetting();
    void FillServerTree() override;
    TServerInfo& ServerInfo() override { return serverInfo_; }
    ClientDisplayOptions& DisplayOptions() override { return settings_.Display; }

    // The settings file is named after the application title: the executable's name until start-up knows
    // the real title and sets it here.
    void SetApplicationTitle(const QString& title) { title_ = title; }
    const QString& ApplicationTitle() const { return title_; }
    QString SettingsFileName() const;

    // The main window hands itself over once built (nullptr when it goes), then starts the sequence.
    void SetMainView(IMainView* view) { view_ = view; }
    IMainView* MainView() const { return view_; }
    // The operator's pages, from the window's address buttons.
    void SetHomePage(const QString& address) { homePage_ = address; }
    void SetPayPage(const QString& address) { payPage_ = address; }
    void SetContactPage(const QString& address) { contactPage_ = address; }
    const QString& HomePage() const { return homePage_; }
    const QString& PayPage() const { return payPage_; }
    const QString& ContactPage() const { return contactPage_; }

    // Runs the start-up sequence once, 10 ms later, and puts the default account into the account edit.
    void BeginStartup();
    // True from construction until the start-up sequence has ended.
    bool Busy() const { return busy_; }
    // Asked by the server tree before its selection changes: the player may pick a server only once the
    // start-up sequence has ended.
    bool AllowTreeChange() const { return !busy_; }

    void FillResolutions();
    // The resolution combobox's choice changed (item -1: none).
    void ResolutionComboboxChange(int item, const QString& text);

    // The tree's selection changed to the node.
    void TreeChangeNode(TreeNodeHandle node);
    // A mouse button went down over the tree, on the node (nullptr: on empty space).
    void TreeMouseDown(TreeNodeHandle node);
    // The server combobox's choice changed to the item carrying the server (nullptr: none).
    void ServerComboboxChange(TServerItem* chosen);

    // Every start, register, change-password and recover-password button together.
    void EnableActionButtons(bool enable);
    // A login-server reply to an account request, for the account dialogs.
    void AccountReply(int ident, int recog);
    // A report of the anti-cheat monitor: shown as an error and handed on to the game clients.
    void AntiCheatReport(TAntiCheatReport report);

    TClientSettings& Settings() { return settings_; }
    // The login server picked last (server id 0 before any).
    const TLoginServer& SelectedServer() const { return selected_; }
    TServerListRetrieval& ServerDirectory() { return *serverDirectory_; }
    // The login-server connection's account requests, for the password dialogs; nullptr without one.
    IuAccountRequests* AccountRequests() { return loginConnector_ ? loginConnector_->AccountRequests() : nullptr; }
    // The operator's HTTP account service, for the register dialog.
    TAccountService& AccountService() { return *accountService_; }
    // The skin package of the launcher's executable, where the embedded configuration places it; empty
    // without one (the reason is logged).
    std::vector<std::uint8_t> SkinPackage() const;

    // The game folder chosen in the game-folder dialog: becomes g_sOrenPath (with its trailing delimiter)
    // and is remembered for the channel, so the next start uses it.
    void SetGameFolder(const QString& folder);
    // The game clients started from this launcher, as the splash window watches them (each answers
    // whether it still runs); the game start counts them against MaxClient. nullptr: none are kept.
    void SetStartedClients(std::vector<std::function<bool()>>* clients) { startedClients_ = clients; }
    TAntiCheatMonitor& AntiCheatMonitor() { return *monitor_; }

signals:
    // The start-up sequence has ended and the busy flag is cleared.
    void StartupFinished();

private:
    void RunStartupSequence();
    void EndStartupSequence();
    void SelectDefaultServer();
    // The 1-based position of the node among all nodes in display order; 0 when the tree lacks it.
    int DisplayPositionOf(TreeNodeHandle node) const;
    // Hands the server to the login-server connection; progress marks the steps for the log.
    void ConnectToServer(TServerItem& server, const QString& address, int index,
                         const std::function<void(int)>& progress);
    void NotAvailableYet(const QString& operation);
    // The first half of the start-up sequence: game folder, launcher copy, "Game.exe".
    void SettleInstall();
    // The desktop shortcut step, gated by the operator's CreateShortCut.
    void CreateShortcutStep();
    void RunUpdateSteps();
    // After a game client has started: ends the launcher, or in micro-client mode hides it to serve
    // the client.
    void GameClientStarted(std::int64_t processId);
    void EndApplication();
    // Micro-client mode: checks every second whether the launcher may end (TMiniClientStay).
    void StayForMicroClients();
    QString AppName() const;

    TClientSettings settings_;
    QString title_;
    bool busy_ = true;
    // Filled while busy: the default server is selected when the sequence ends.
    bool defaultSelectionPending_ = false;
    bool startupBegun_ = false;
    IMainView* view_ = nullptr;
    QTimer startupTimer_;
    TServerInfo serverInfo_;
    std::unique_ptr<TServerListRetrieval> serverDirectory_;
    std::unique_ptr<ILoginConnector> loginConnector_;
    std::unique_ptr<IMicroClients> microClients_;
    std::unique_ptr<IStartupUpdates> updates_;
    std::unique_ptr<TAccountService> accountService_;
    std::unique_ptr<TAntiCheatMonitor> monitor_;
    std::function<TLauncherFile()> launcherFile_;
    TLauncherFile launcher_;
    std::vector<std::function<bool()>>* startedClients_ = nullptr;
    std::function<std::uint32_t()> tick_;
    std::unique_ptr<TMiniClientStay> stay_;
    QTimer stayTimer_;
    TLoginServer selected_;
    QString homePage_;
    QString payPage_;
    QString contactPage_;
};

// The launcher's connection to the selected login server, reporting back to the controller.
std::unique_ptr<ILoginConnector> CreateLoginConnection(TuClientApp& controller);
