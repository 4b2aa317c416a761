#pragma once

#include "core/MainView.h"
#include "core/WindowEvents.h"
#include "ui/TuCustomForm.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <span>

class TAccountDialogs;
class TFrmSetting;
class TServerTreeAdapter;
class TuIDEdit;
class TuImage;
class TuImageButton;
class TuInfLable;
class TuPWEdit;
class TuResolutionCombobox;
class TuURLButton;
class TuW7ProgressBar;
class TuWebBrowser;

// The launcher's folder with a trailing delimiter; set when the main window is created.
extern QString uHomePath;
// The display shows 32 bits per pixel: pictures with alpha can be composited. Measured once, when the
// main window is built.
extern bool TrueColorDisplay;

// The tag that marks a skin picture as part of the window's translucent layer.
inline constexpr int kLayerTag = 9999;
// The main window's size before a skin sets its own.
inline constexpr int kMainFormWidth = 867;
inline constexpr int kMainFormHeight = 461;

// The launcher's skinned window. One frameless, translucent top-level window: the skin's pictures marked
// for the layer are painted with their alpha as its background and the controls sit on top, so the
// window moves as one and is dragged by its free area. It implements the controller's view of the window
// and holds no launcher logic: every event goes to the launcher's window events (IWindowEvents) it was made for.
class TMainForm : public TuForm, public IMainView
{
    Q_OBJECT

public:
    // The controller may be nullptr (a window that only shows a skin); a window that outlives its
    // controller goes on without one.
    explicit TMainForm(IWindowEvents* controller = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Loads the skin package (a damaged one is logged and leaves whatever it created), wires the controls
    // by their exact class, centres the window and sets Ready. Runs once.
    void Build(std::span<const std::uint8_t> package);
    // Hands the window to its controller, when it has one, and starts the controller's start-up sequence.
    void AttachController();

    // The pictures drawn as the window's layer, in child order.
    QList<TuImage*> LayerImages() const;
    // With the colour key on, the window takes the mouse only where it shows something: on the layer
    // pictures' visible pixels and on its controls. Elsewhere clicks go through to what lies beneath.
    // Set at the end of the build and again whenever a control is shown, hidden, moved or resized; a skin
    // that switches the colour key off keeps the whole window.
    void UpdateInputMask();
    // The dialogs of this window that exist, in the order they come to the front when the launcher is
    // activated: change password, new account, recover password, settings.
    QList<QWidget*> Dialogs() const;

    int ComponentCount() const override;
    int StatusLabelCount() const override { return static_cast<int>(statusLabels_.size()); }
    void SetStatusLabelColor(int index, TColor color) override;
    void SetStatusLabelText(int index, const QString& text) override;
    IServerTreeView* ServerTree() override;
    int ResolutionComboboxCount() const override { return static_cast<int>(resolutions_.size()); }
    void SetResolutionItems(int index, const QStringList& items) override;
    void SelectResolution(int index, int item) override;
    void ToggleResolutionDropDown(int index) override;
    int WebPageCount() const override { return static_cast<int>(webPages_.size()); }
    void PrepareWebPage(int index) override;
    void NavigateWebPage(int index, const QString& address) override;
    int UrlButtonCount() const override { return static_cast<int>(urlButtons_.size()); }
    QString UrlButtonAddress(int index) const override;
    void EnableUrlButton(int index, bool enable) override;
    void SetActionButtonsEnabled(bool enable) override;
    bool HasAccountEdit() const override { return !accountEdit_.isNull(); }
    QString AccountText() const override;
    void SetAccountText(const QString& text) override;
    bool HasPasswordEdit() const override { return !passwordEdit_.isNull(); }
    QString PasswordText() const override;
    bool ExecSettingsDialog(TClientSettings& settings) override;
    bool ShowRegisterDialog(TServerInfo& serverInfo) override;
    bool ShowChangePasswordDialog() override;
    bool ShowGetBackPasswordDialog() override;
    void ShowAccountReply(int ident, int recog) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    void OpenInBrowser(const QUrl& address) override;
    void CloseApplication() override;
    bool RunUpgradeWindow(TUpgradeSession& session, QThread& worker) override;
    int ProgressBarCount(ProgressBarKind kind) const override;
    ProgressBarState ProgressBar(ProgressBarKind kind, int index) const override;
    void SetProgressBar(ProgressBarKind kind, int index, const ProgressBarState& state) override;

    // A relative address names a file beside the launcher (a skin's offline notice page).
    static QString ResolvePageAddress(const QString& address);

    TFrmSetting* SettingsDialog();
    // The game-folder dialog over the settings dialog; its choice goes to the controller.
    void ChooseGameFolder();

    // The game start.
    void ShowErrorMessage(const QString& caption, const QString& text) override;
    void HideWindow() override { hide(); }
    void ShowWindow() override;

signals:
    // The window was closed: the launcher ends.
    void Closed();
    // The first frame has been painted.
    void FirstPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Wire(SkinControl* control);
    void WireUrlButton(TuURLButton* button);
    void WireTree(class TuTreeView* tree);
    TAccountDialogs* AccountDialogs();
    const QList<QPointer<TuW7ProgressBar>>& Bars(ProgressBarKind kind) const;

    TWindowEventsRef controller_;
    bool built_ = false;
    bool painted_ = false;
    std::unique_ptr<TServerTreeAdapter> tree_;
    QList<QPointer<TuInfLable>> statusLabels_;
    QList<QPointer<TuResolutionCombobox>> resolutions_;
    QList<QPointer<TuWebBrowser>> webPages_;
    QList<QPointer<TuURLButton>> urlButtons_;
    QList<QPointer<TuImageButton>> actionButtons_;
    QList<QPointer<TuW7ProgressBar>> currentBars_;
    QList<QPointer<TuW7ProgressBar>> allBars_;
    QPointer<TuIDEdit> accountEdit_;
    QPointer<TuPWEdit> passwordEdit_;
    QPointer<TFrmSetting> settingsDialog_;
    std::unique_ptr<TAccountDialogs> accountDialogs_;
};
