/*
 * Builds the launcher's parts, wires them together and routes window and button events to them.
 * The constructor loads the embedded record and the trust checks, then CreateParts passes both on
 * along with the shared view link, status line and server model. BeginStartup runs the start-up
 * sequence, which calls back into SettleInstall, FillResolutions and CreateShortcutStep, and whose
 * outcome StartupEnded turns into either an open server selection or the end of the application.
 * EndApplication is the common way out for a replaced launcher, the close button and the game
 * session.
 */
#include "core/ClientApp.h"

#include "accounts/AccountService.h"
#include "core/AntiCheatMonitor.h"
#include "core/DocumentTrustOfCopy.h"
#include "core/ExeInfo.h"
#include "core/GameFolder.h"
#include "core/GameSession.h"
#include "core/GameStart.h"
#include "core/MicroClientChannel.h"
#include "core/MicroClients.h"
#include "core/RegistryPath.h"
#include "core/SkinPackageFile.h"
#include "core/StartupSequence.h"
#include "core/StartupUpdates.h"
#include "game/DownLoaderManager.h"
#include "net/QtDebugLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Only for the rule of one controller per process.
TuClientApp* g_instance = nullptr;

const QString kCloseQuestion = QStringLiteral("关闭登陆器的同时客户端也将会被关闭，确定执行吗吗？");

} // namespace

TuClientApp::TuClientApp(const QString& title, TuClientAppParts parts, QObject* parent)
    : QObject(parent), settings_(title)
{
    Q_ASSERT_X(g_instance == nullptr, "TuClientApp", "one controller per process");
    g_instance = this;

    AExecutableStructure record;
    // When loading fails the run keeps its default record, and construction goes on with that.
    if (parts.loadExeInfo ? parts.loadExeInfo(record) : LoadExeInfo(record)) {
        run_.ExeInfo = record;
    }
    // Has to be set before CreateParts, which copies it into the server directory, the update
    // context and the micro-client options.
    trust_ = DocumentTrustOfCopy(parts.trustKeys ? parts.trustKeys() : ReadOwnTrustKeys(), title);
    CreateParts(parts);
}

// The order follows the dependencies: the selection takes the login connector, the game session
// takes the micro-client channel, and the start-up sequence takes the server directory and the
// updates. Moving one of these ahead of what it takes would dereference an empty pointer. Some
// suppliers are moved out of the parts, so the structure is spent afterwards.
void TuClientApp::CreateParts(TuClientAppParts& parts)
{
    loginConnector_ =
        parts.createLoginConnector ? parts.createLoginConnector(status_, view_) : CreateLoginConnection(status_, view_);
    selection_ = std::make_unique<TServerSelection>(view_, settings_, serverInfo_, status_, *loginConnector_);
    serverDirectory_ = std::make_unique<TServerListRetrieval>(
        static_cast<IServerDirectoryHost&>(*this), status_,
        parts.serverListAddresses ? std::move(parts.serverListAddresses) : ReadServerListAddresses);
    serverDirectory_->SetDocumentTrust(trust_);
    microClients_ = parts.createMicroClients ? parts.createMicroClients() : CreateMicroClientChannel();
    // The game folder goes in as a function because it is settled later, in SettleInstall; a copy
    // taken here would miss that, and later changes by SetGameFolder too.
    TUpdateStepsContext updateContext{view_,
                                      status_,
                                      serverInfo_,
                                      run_.ExeInfo,
                                      [this] { return run_.g_sOrenPath; },
                                      QString::fromStdString(platform::ExecutableFolder()),
                                      trust_};
    updates_ = parts.createUpdates ? parts.createUpdates(std::move(updateContext))
                                   : CreateStartupUpdateSteps(std::move(updateContext));
    accountService_ = std::make_unique<TAccountService>(run_.ExeInfo.nGMNum);
    launcherFile_ = parts.launcherFile ? std::move(parts.launcherFile) : TLauncherFile::Running;
    monitor_ = parts.createMonitor
                   ? parts.createMonitor()
                   : std::make_unique<TAntiCheatMonitor>(TMonitorSources{}, TAntiCheatMonitor::DeployedCheatPrograms());
    connect(monitor_.get(), &TAntiCheatMonitor::Report, this, &TuClientApp::AntiCheatReport);
    gameSession_ = std::make_unique<TGameSession>(
        view_, status_, serverInfo_,
        TGameSessionParts{*microClients_, parts.tick ? std::move(parts.tick) : SystemTick,
                          parts.clientRunning ? std::move(parts.clientRunning) : GameClientRunning,
                          [this] { EndApplication(); }});
    // The updates pointer may be null when a supplied factory returns nothing, which is why the
    // other uses of it here test it first.
    startup_ = std::make_unique<TStartupSequence>(
        TStartupJobs{[this] { SettleInstall(); }, [this] { FillResolutions(); }, *serverDirectory_, updates_.get(),
                     [this] { CreateShortcutStep(); }, [this] { monitor_->Start(); }});
    connect(startup_.get(), &TStartupSequence::Ended, this,
            [this](TStartupSequence::Outcome outcome) { StartupEnded(static_cast<int>(outcome)); });
}

std::unique_ptr<IMicroClients> TuClientApp::CreateMicroClientChannel()
{
    TDownLoaderOptions options;
    // Told on the channel's processing thread; the status line belongs to the window's.
    options.descriptionFailed = [this] {
        QMetaObject::invokeMethod(
            this, [this] { status_.Print(TStatusLevel::Error, QStringLiteral("微端资源描述无法获取，稍后重试...")); },
            Qt::QueuedConnection);
    };
    options.trust = trust_;
    // The game folder is settled by the start-up sequence: the channel asks for it when it starts listening.
    return std::make_unique<TMicroClientChannel>(
        serverInfo_, [this] { return run_.g_sOrenPath; }, std::move(options));
}

// Running work is stopped first, then the settings are saved, then parts are released by hand
// where the reverse order of declaration is not enough. The steps overlap with EndApplication, so
// closing and cancelling must stand being called twice.
TuClientApp::~TuClientApp()
{
    ending_ = true;
    selection_->Close();
    startup_->Cancel();
    if (updates_) {
        updates_->Cancel();
    }
    SaveSetting();
    // The retrieval's worker must be gone before the model it fills.
    serverDirectory_.reset();
    gameSession_.reset();
    updates_.reset();
    g_instance = nullptr;
}

std::vector<std::uint8_t> TuClientApp::SkinPackage() const
{
    return ReadSkinPackage(platform::ExecutablePath(), run_.ExeInfo);
}

// Without a main view the request is dropped, not remembered for a view set later.
void TuClientApp::EnableActionButtons(bool enable)
{
    if (IMainView* view = view_.View()) {
        view->SetActionButtonsEnabled(enable);
    }
}

// The saved account is put in after the sequence has begun, and an empty one leaves the edit
// untouched.
void TuClientApp::BeginStartup()
{
    startup_->Begin();
    IMainView* view = view_.View();
    const QString& account = Settings().DefaultAccount;
    if (view != nullptr && view->HasAccountEdit() && !account.isEmpty()) {
        view->SetAccountText(account);
    }
}

// The outcome arrives as a plain number and is cast back to the enum. A cancelled or replaced
// start leaves the launcher busy, yet StartupFinished is emitted for every outcome, so a listener
// has to look at Busy to tell them apart.
void TuClientApp::StartupEnded(int outcome)
{
    switch (static_cast<TStartupSequence::Outcome>(outcome)) {
    case TStartupSequence::Outcome::ReplacementScheduled:
        // The launcher ends for its replacement: no server is selected, no connection opened.
        EndApplication();
        break;
    case TStartupSequence::Outcome::Cancelled:
        break;
    case TStartupSequence::Outcome::ReadyToPlay:
    case TStartupSequence::Outcome::NoServerDirectory:
        busy_ = false;
        // The tree takes selections now, and the default server waiting since the tree was filled is
        // selected. Background files follow while the player plays.
        selection_->Open();
        // Without a server directory the player still gets the selection, but no background update
        // is started.
        if (updates_ && static_cast<TStartupSequence::Outcome>(outcome) == TStartupSequence::Outcome::ReadyToPlay) {
            updates_->RunBackgroundUpdate([] {});
        }
        break;
    }
    emit StartupFinished();
}

QString TuClientApp::AppName() const
{
    const QString name = QString::fromStdString(run_.ExeInfo.sAppName);
    // Without a name of its own the launcher keeps its file's.
    return name.isEmpty() ? QFileInfo(launcher_.Path).completeBaseName() : name;
}

void TuClientApp::SettleInstall()
{
    // Must come first: AppName falls back on this path when the record holds no name, and the copy
    // made below is named by it.
    launcher_ = launcherFile_();
    const bool installed = SettleGameFolder(run_, launcher_);
    if (!installed) {
        CopyLauncherIntoGameFolder(run_, launcher_, LauncherFileName(AppName()));
    }
    // Runs whether or not the launcher was already installed, once the game folder is known.
    EnsureGameProgram(run_.g_sOrenPath);
}

void TuClientApp::CreateShortcutStep()
{
    DebugLogText(QStringLiteral("uHomePath (%1)").arg(launcher_.Folder));
    // The folder and file name are joined without a separator, so the game folder must end in a
    // delimiter, as SetGameFolder makes sure. The name is built the same way as for the copy in
    // SettleInstall, so the shortcut points at that file.
    const QString target = run_.g_sOrenPath + LauncherFileName(AppName());
    DebugLogText(QStringLiteral("创建快捷方式  ExeName(%1) Title(%2)").arg(run_.g_sOrenPath + AppName(), AppName()));
    // An operator who turns the flag off expects no shortcut.
    if (!serverInfo_.CreateShortCut) {
        DebugLogText(QStringLiteral("CreateShortCut=false, 不创建快捷方式"));
        return;
    }
    // Players read the title (sTitle, which may be Chinese and long); sAppName, at most 20 bytes, keeps
    // naming the file, as it names the launcher's copy.
    const QString shownName = ApplicationTitle().isEmpty() ? AppName() : ApplicationTitle();
    CreateDesktopShortcut(target, shownName, AppName());
}

// An empty folder is ignored and keeps the current one. Otherwise the run and the registry get the
// same delimited path, under a value name derived from the record's nGMChannel.
void TuClientApp::SetGameFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    run_.g_sOrenPath = WithTrailingDelimiter(folder);
    WriteRegistryPath(1, kGameFolderKey, GameFolderValueName(run_.ExeInfo.nGMChannel), run_.g_sOrenPath);
}

void TuClientApp::FillResolutions()
{
    IMainView* view = view_.View();
    TClientSettings& settings = Settings();
    const int components = view != nullptr ? view->ComponentCount() : 0;
    DebugLogText(
        QStringLiteral("载入分辨率 窗体控件数量:%1  分辨率序号:%2").arg(components).arg(settings.ResolutionIndex));
    if (view == nullptr) {
        return;
    }
    const QStringList& list = ResolutionList();
    for (int i = 0; i < view->ResolutionComboboxCount(); ++i) {
        view->SetResolutionItems(i, list);
        // A saved index may lie outside the list: with four entries, -1 and 4 are both replaced by
        // the fallback, while 3 stands. The fallback must itself be a valid position, since
        // list.at below does not accept one out of range. Without a combobox the loop never runs
        // and the saved index stays uncorrected.
        if (settings.ResolutionIndex < 0 || settings.ResolutionIndex >= list.size()) {
            settings.ResolutionIndex = kFallbackResolutionIndex;
        }
        view->SelectResolution(i, settings.ResolutionIndex);
        settings.g_sResolution = list.at(settings.ResolutionIndex);
    }
}

void TuClientApp::ResolutionComboboxChange(int item, const QString& text)
{
    TClientSettings& settings = Settings();
    // A negative item means no entry is chosen, so the previous index and text are kept together.
    if (item >= 0) {
        settings.ResolutionIndex = item;
        settings.g_sResolution = text;
    }
    DebugLogText(QStringLiteral("g_sResolution ") + settings.g_sResolution);
}

void TuClientApp::FillServerTree()
{
    webPages_.ShowHomePage();
    selection_->FillTree();
}

void TuClientApp::AntiCheatReport(TAntiCheatReport report)
{
    // The enum value leaves as a bare number, 0 for speed and 1 for a cheat program, so
    // renumbering the enum would change what the channel is given.
    microClients_->ForwardAntiCheatReport(static_cast<int>(report));
    switch (report) {
    case TAntiCheatReport::arSpeed:
        status_.Print(TStatusLevel::Error, QStringLiteral("发现系统速度不正常，请勿使用加速软件"));
        break;
    case TAntiCheatReport::arCheatProgram:
        status_.Print(TStatusLevel::Error, QStringLiteral("发现系统内运行有外挂软件"));
        break;
    }
}

void TuClientApp::NotAvailableYet(const QString& operation)
{
    DebugLogText(operation + QStringLiteral(" 暂不可用"));
    status_.Print(TStatusLevel::Notice, QStringLiteral("该功能暂未开放"));
}

void TuClientApp::StartGame()
{
    gameSession_->StartGame(selection_->Selected(), Settings(), run_.ExeInfo, run_.g_sOrenPath);
}

// Can be reached from inside the start-up sequence's own Ended signal, when a replacement is
// scheduled, so cancelling must work on a sequence that is just ending. The view is asked to close
// last, after the transfers and the login connection have been stopped; without a view the event
// loop is told to quit directly.
void TuClientApp::EndApplication()
{
    ending_ = true;
    // Nothing may connect or transfer behind a launcher that is going.
    selection_->Close();
    startup_->Cancel();
    serverDirectory_->Cancel();
    if (updates_) {
        updates_->Cancel();
    }
    loginConnector_->CloseConnection();
    if (IMainView* view = view_.View()) {
        view->CloseApplication();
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
    // A repair unpacks the main package into the game folder: never while another run writes there.
    if (updates_->Running() || startup_->Running()) {
        DebugLogText(QStringLiteral("Repair: 更新正在进行"));
        status_.Print(TStatusLevel::Notice, QStringLiteral("正在更新，请稍后再修复客户端"));
        return;
    }
    updates_->RunUpgrade(true, [] {});
}

void TuClientApp::ShowRegister()
{
    IMainView* view = view_.View();
    // A missing view and a view that returns false end in the same notice; the two password
    // dialogs below follow this pattern.
    if (view == nullptr || !view->ShowRegisterDialog(serverInfo_)) {
        NotAvailableYet(QStringLiteral("ShowRegister"));
    }
}

void TuClientApp::ShowChangePassword()
{
    IMainView* view = view_.View();
    if (view == nullptr || !view->ShowChangePasswordDialog()) {
        NotAvailableYet(QStringLiteral("ShowChangePassword"));
    }
}

void TuClientApp::ShowGetBackPassword()
{
    IMainView* view = view_.View();
    if (view == nullptr || !view->ShowGetBackPasswordDialog()) {
        NotAvailableYet(QStringLiteral("ShowGetBackPassword"));
    }
}

void TuClientApp::CloseLauncher()
{
    if (microClients_->ConnectedClientCount() > 0) {
        IMainView* view = view_.View();
        // With clients connected and no view to ask, the answer is taken as no and the launcher
        // stays open. With none connected it ends without a question.
        if (view == nullptr || !view->AskYesNo(ApplicationTitle(), kCloseQuestion)) {
            return;
        }
    }
    EndApplication();
}

void TuClientApp::OpenURL(const QString& address)
{
    webPages_.OpenURL(address);
}

void TuClientApp::ShowSettings()
{
    IMainView* view = view_.View();
    // A dialog that returns false triggers no save here, though the destructor writes the settings
    // at shut-down in either case.
    if (view != nullptr && view->ExecSettingsDialog(Settings())) {
        SaveSetting();
    }
}

void TuClientApp::DropResolutionList()
{
    IMainView* view = view_.View();
    if (view != nullptr && view->ResolutionComboboxCount() > 0) {
        // Acts on the last combobox: with two present, index 1. The count test above keeps the
        // index from becoming -1.
        view->ToggleResolutionDropDown(view->ResolutionComboboxCount() - 1);
    }
}
