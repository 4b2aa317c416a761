#pragma once

#include "core/AntiCheatMonitor.h"
#include "core/ClientSettings.h"
#include "core/InstallHousekeeping.h"
#include "core/IuApplication.h"
#include "core/LauncherRun.h"
#include "core/LoginConnector.h"
#include "core/ServerDirectoryHost.h"
#include "core/ServerListRetrieval.h"
#include "core/ServerSelection.h"
#include "core/SettingsStore.h"
#include "core/StartupUpdateSteps.h"
#include "core/StatusLine.h"
#include "core/ViewLink.h"
#include "core/WebPages.h"
#include "core/WindowEvents.h"
#include "directory/ServerInfo.h"
#include "launcherrecord/ExecutableRecord.h"
#include "launcherrecord/TrustKeyBlock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct DocumentTrust;
class IMicroClients;
class IStartupUpdates;
class TAccountService;
class TGameSession;
class TStartupSequence;

// What the controller creates at construction. Left empty, each part is the launcher's own.
struct TuClientAppParts
{
    // Reads the embedded configuration (LoadExeInfo).
    std::function<bool(AExecutableStructure&)> loadExeInfo;
    // Reads the operator keys of the packed copy (ReadOwnTrustKeys).
    std::function<TrustKeys()> trustKeys;
    // The server directory addresses, read again at every retrieval (ReadServerListAddresses).
    TServerListRetrieval::AddressSource serverListAddresses;
    // The connection to the selected login server (CreateLoginConnection).
    std::function<std::unique_ptr<ILoginConnector>(IStatusSink&, const TViewLink&)> createLoginConnector;
    // The micro-client channel (TMicroClientChannel).
    std::function<std::unique_ptr<IMicroClients>()> createMicroClients;
    // The update steps of the start-up sequence and the repair button (CreateStartupUpdateSteps).
    std::function<std::unique_ptr<IStartupUpdates>(TUpdateStepsContext)> createUpdates;
    // The running launcher as the start-up sequence sees it (TLauncherFile::Running).
    std::function<TLauncherFile()> launcherFile;
    // The anti-cheat monitor, not yet started. Left empty, the system's clocks and processes with the
    // operator's list of cheat programs.
    std::function<std::unique_ptr<TAntiCheatMonitor>()> createMonitor;
    // The millisecond tick by which a launcher staying for its micro-clients counts (SystemTick when empty).
    std::function<std::uint32_t()> tick;
    // Whether a started game client still runs (GameClientRunning when empty).
    std::function<bool(std::int64_t processId)> clientRunning;
};

// The application controller: the composition root of the launcher's parts (settings, status line, server
// selection, web pages, start-up sequence, updates, game session) and the face they show to the skin's
// buttons (IuApplication) and to the windows (IWindowEvents). One instance per process, created before any
// window; it lives until shut-down; everything runs on the window's thread.
class TuClientApp : public QObject, public IuApplication, public IWindowEvents, private IServerDirectoryHost
{
    Q_OBJECT

public:
    // Reads the settings file named after the title, the embedded configuration into the run's record,
    // and creates the server directory, the login-server connection, the account service (for the
    // operator number of the record), the micro-client channel, the updates and the game session. Busy
    // until the start-up sequence has done what must come before play.
    explicit TuClientApp(const QString& title, TuClientAppParts parts = {}, QObject* parent = nullptr);
    // Stops what still runs and saves the settings file.
    ~TuClientApp() override;
    TuClientApp(const TuClientApp&) = delete;
    TuClientApp& operator=(const TuClientApp&) = delete;

    // The button operations.
    void StartGame() override;
    // Asks first when game clients hang on the micro-client channel; then ends the application.
    void CloseLauncher() override;
    void ShowRegister() override;
    void ShowChangePassword() override;
    void ShowGetBackPassword() override;
    void OpenURL(const QString& address) override;
    // The settings dialog; OK saves the settings file.
    void ShowSettings() override;
    // The mod-package update in repair mode; refused while an update runs.
    void Repair() override;
    void DropResolutionList() override;

    // The status line: kind 0 green, 1 red, 2 yellow; another kind keeps the colour.
    void PrintStatus(int kind, const QString& text) { status_.PrintKind(kind, text); }
    IStatusSink& StatusLine() { return status_; }
    void LoadSetting() override { settings_.Load(); }
    void SaveSetting() { settings_.Save(); }
    void FillServerTree() override;
    TServerInfo& ServerInfo() override { return serverInfo_; }
    ClientDisplayOptions& DisplayOptions() override { return settings_.Settings().Display; }
    const QString& ApplicationTitle() const { return settings_.Title(); }
    QString SettingsFileName() const { return settings_.FileName(); }

    // The window's events.
    QObject* EventsObject() override { return this; }
    void SetMainView(IMainView* view) override { view_.Set(view); }
    IMainView* MainView() const override { return view_.View(); }
    void SetHomePage(const QString& address) override { webPages_.SetHomePage(address); }
    void SetPayPage(const QString& address) override { webPages_.SetPayPage(address); }
    void SetContactPage(const QString& address) override { webPages_.SetContactPage(address); }
    const QString& HomePage() const { return webPages_.HomePage(); }
    const QString& PayPage() const { return webPages_.PayPage(); }
    const QString& ContactPage() const { return webPages_.ContactPage(); }
    // Begins the start-up sequence (once) and puts the default account into the account edit.
    void BeginStartup() override;
    // True until the start-up sequence has done what must come before play.
    bool Busy() const { return busy_; }
    bool AllowTreeChange() const override { return selection_->AllowTreeChange(); }
    void TreeChangeNode(TreeNodeHandle node) override { selection_->TreeChangeNode(node); }
    void TreeMouseDown(TreeNodeHandle node) override { selection_->TreeMouseDown(node); }
    void ServerComboboxChange(TServerItem* chosen) override { selection_->ServerComboboxChange(chosen); }
    void ResolutionComboboxChange(int item, const QString& text) override;
    void SetGameFolder(const QString& folder) override;
    const TLauncherRun& LauncherRun() const override { return run_; }
    TLauncherRun& LauncherRun() { return run_; }
    IuAccountRequests* AccountRequests() override { return loginConnector_->AccountRequests(); }
    TAccountService& AccountService() override { return *accountService_; }
    std::vector<std::uint8_t> SkinPackage() const override;

    void FillResolutions();
    // Every start, register, change-password and recover-password button together.
    void EnableActionButtons(bool enable);
    // A report of the anti-cheat monitor: shown as an error and handed on to the game clients.
    void AntiCheatReport(TAntiCheatReport report);

    TClientSettings& Settings() { return settings_.Settings(); }
    // The login server picked last (server id 0 before any).
    const TLoginServer& SelectedServer() const { return selection_->Selected(); }
    TServerListRetrieval& ServerDirectory() { return *serverDirectory_; }
    IStartupUpdates* Updates() { return updates_.get(); }
    TGameSession& GameSession() { return *gameSession_; }
    TAntiCheatMonitor& AntiCheatMonitor() { return *monitor_; }

signals:
    // The start-up sequence has ended: the busy flag is cleared, or the launcher is ending.
    void StartupFinished();

private:
    void CreateParts(TuClientAppParts& parts);
    std::unique_ptr<IMicroClients> CreateMicroClientChannel();
    void StartupEnded(int outcome);
    // The first half of the start-up sequence: game folder, launcher copy, "Game.exe".
    void SettleInstall();
    // The desktop shortcut step, gated by the operator's CreateShortCut.
    void CreateShortcutStep();
    void NotAvailableYet(const QString& operation);
    // Ends the application: stops the start-up sequence and every transfer, closes the connection.
    void EndApplication();
    QString AppName() const;

    TSettingsStore settings_;
    // Before every part: they read the record and the game folder through it.
    TLauncherRun run_;
    TViewLink view_;
    TStatusLine status_{view_};
    TWebPages webPages_{view_};
    bool busy_ = true;
    bool ending_ = false;
    TServerInfo serverInfo_;
    // The checks of signed publication, handed to every part that fetches from the operator; empty for a
    // copy without keys.
    std::shared_ptr<const DocumentTrust> trust_;
    std::unique_ptr<ILoginConnector> loginConnector_;
    std::unique_ptr<TServerSelection> selection_;
    std::unique_ptr<TServerListRetrieval> serverDirectory_;
    std::unique_ptr<IMicroClients> microClients_;
    std::unique_ptr<IStartupUpdates> updates_;
    std::unique_ptr<TAccountService> accountService_;
    std::unique_ptr<TAntiCheatMonitor> monitor_;
    std::unique_ptr<TGameSession> gameSession_;
    std::unique_ptr<TStartupSequence> startup_;
    std::function<TLauncherFile()> launcherFile_;
    TLauncherFile launcher_;
};
