/*
 * Shows a frameless window whose controls come from a skin package, and connects them to a
 * controller. Build loads the skin once, then wires each control by its class name into lists or
 * single pointers and shapes the window's input area. After that the controller reaches controls
 * by their index in those lists, while clicks and selections go back to it through controller_.
 * Both sides may be absent: a skin can lack a control and controller_ can be null, so the
 * accessors and handlers test for that. Account and settings dialogs are made on first use and
 * kept.
 */
#include "ui/MainWindow.h"

#include "accounts/AccountService.h"
#include "core/ClientSettings.h"
#include "net/QtDebugLog.h"
#include "net/WebAddress.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "ui/AccountDialogs.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/ChildLayoutWatch.h"
#include "ui/GetBackPasswordDialog.h"
#include "ui/NameTable.h"
#include "ui/NewAccountDialog.h"
#include "ui/OpaqueRegion.h"
#include "ui/SelPathDialog.h"
#include "ui/ServerTreeView.h"
#include "ui/SettingsDialog.h"
#include "ui/SkinClassRegistry.h"
#include "ui/SkinLoader.h"
#include "ui/TuActionButtons.h"
#include "ui/TuComboboxes.h"
#include "ui/TuEdit.h"
#include "ui/TuImage.h"
#include "ui/TuLable.h"
#include "ui/TuProgressBar.h"
#include "ui/TuTreeView.h"
#include "ui/TuURLButton.h"
#include "ui/TuWebBrowser.h"
#include "ui/UpgradeDownloadForm.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QUrl>

// Empty until Build sets it to the executable's folder. Relative page addresses are resolved
// against it, and the game folder dialog starts from it.
QString uHomePath;
// Decided in Build before the controls are wired, because Wire uses it to choose which images
// become painted layers, and paintEvent uses it to draw them.
bool TrueColorDisplay = false;

namespace {

// The platform's colour has red in its lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor FromPlatform(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Controls are wired by their exact class name, as the control reports it.
bool SameClass(std::string_view a, std::string_view b)
{
    return a == b;
}

// Gives null both for an index outside the list and for a control that has been destroyed since,
// so callers need a single test.
template <typename T>
T* At(const QList<QPointer<T>>& list, int index)
{
    return index >= 0 && index < list.size() ? list[index].data() : nullptr;
}

} // namespace

TMainForm::TMainForm(IWindowEvents* controller, QWidget* parent) : TuForm(parent), controller_(controller)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The form's own colour is its transparent colour key: only the skin's pictures and controls show.
    SetSkinProperty("Color", ComponentValue::Ident("clBtnFace"));
    SetSkinProperty("TransparentColorValue", ComponentValue::Ident("clBtnFace"));
    SetSkinProperty("TransparentColor", ComponentValue::Bool(true));
    QFont font(QStringLiteral("Tahoma"));
    // A size in pixels, not points, keeps the text in step with a form laid out in pixels,
    // whatever the screen's resolution.
    font.setPixelSize(11);
    setFont(font);
    resize(kMainFormWidth, kMainFormHeight);
}

TMainForm::~TMainForm()
{
    // The controller may show another view by now; that one must not be taken from it.
    if (controller_ != nullptr && controller_->MainView() == this) {
        controller_->SetMainView(nullptr);
    }
    // Released while the window is still whole. The dialog widgets are children of the window, and
    // Qt deletes them with it.
    accountDialogs_.reset();
}

void TMainForm::ShowWindow()
{
    showNormal();
    raise();
    activateWindow();
}

// Runs once; later calls return at once, even if the skin failed to load the first time. The steps
// depend on their order: colour depth, skin, wiring, position, input mask, and only then the watch
// for later changes.
void TMainForm::Build(std::span<const std::uint8_t> package)
{
    if (built_) {
        return;
    }
    built_ = true;
    uHomePath = QString::fromStdString(platform::ExecutableFolder());
    const QScreen* screen = this->screen();
    // A true-colour display (24 bits of colour, with or without an alpha byte) can show the pictures'
    // alpha; X servers report such a display as 24 bits deep, where the other platform counts 32.
    TrueColorDisplay = screen != nullptr && screen->depth() >= 24;
    InitSkinControls();

    // Painting is held back until the end, so that a half-built window is not drawn.
    setUpdatesEnabled(false);
    if (package.empty()) {
        DebugLog("没有皮肤数据, 窗口只有底色");
    } else {
        // Whatever a damaged skin created before its fault stays: the launcher still opens.
        try {
            const SkinLoadReport report = LoadSkin(*this, package);
            DebugLog("皮肤载入: " + std::to_string(report.controlsCreated) + " 个控件");
        } catch (const std::exception& error) {
            DebugLog(std::string("皮肤载入失败: ") + error.what());
        } catch (...) {
            DebugLog("皮肤载入失败");
        }
    }
    // The skin may not give the window a frame or move it off the centre.
    setWindowFlag(Qt::FramelessWindowHint);
    // Wiring waits for the whole skin, because it reads properties that the skin sets, such as a
    // button's URL, the form's transparency and whether an image is hidden.
    for (SkinControl* control : Components()) {
        Wire(control);
    }
    if (screen != nullptr) {
        // The available area leaves out panels and task bars. With an area of 1920 by 1040 at the
        // origin, whose centre Qt gives as (959, 519), a window of 800 by 600 goes to (559, 219).
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Needed once by hand, since the watch below reports only changes that come after it.
    UpdateInputMask();
    // A control the controller shows later must not stay outside the input shape (it would not even
    // be drawn there).
    new TChildLayoutWatch(*this, [this] { UpdateInputMask(); });
    setUpdatesEnabled(true);
    SetReady(true);
}

// Joins the opaque parts of the layer pictures with the area of every visible child control and
// makes the result the window's mask. Whatever lies outside takes no input and is not drawn, so
// this has to run again whenever a control moves, appears or goes.
void TMainForm::UpdateInputMask()
{
    if (!TransparentColor()) {
        clearMask();
        return;
    }
    QRegion region;
    // Layer images are hidden widgets that paintEvent draws, so the loop over visible children
    // below would miss them.
    for (const TuImage* image : LayerImages()) {
        // The picture's region is moved to the control's place on the form and cut to its
        // rectangle: a picture 300 wide in a control 200 wide at x = 10 covers at most x = 10 to
        // 209.
        region += OpaqueRegion(image->PictureImage()).translated(image->pos()) & image->geometry();
    }
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Dialogs are children of the form too, but they are windows of their own and add nothing
        // to its shape.
        if (widget == nullptr || widget->isWindow() || widget->isHidden()) {
            continue;
        }
        auto* image = qobject_cast<TuImage*>(widget);
        // An image with a picture counts by its opaque pixels; any other control, an image without
        // a picture included, counts by its full rectangle.
        region += image != nullptr && image->HasPicture()
                      ? OpaqueRegion(image->PictureImage()).translated(image->pos()) & image->geometry()
                      : QRegion(widget->geometry());
    }
    // An empty region would mean "no mask" to the window system: a skin that shows nothing keeps the
    // whole window rather than losing it.
    if (region.isEmpty()) {
        clearMask();
    } else {
        setMask(region);
    }
}

// Lists just the dialogs that exist already. It reads the members directly, since AccountDialogs()
// and SettingsDialog() would create what is missing.
QList<QWidget*> TMainForm::Dialogs() const
{
    QList<QWidget*> dialogs;
    if (accountDialogs_) {
        dialogs.append(&accountDialogs_->ChangePassword());
        dialogs.append(&accountDialogs_->NewAccount());
        dialogs.append(&accountDialogs_->GetBackPassword());
    }
    if (settingsDialog_ != nullptr) {
        dialogs.append(settingsDialog_);
    }
    return dialogs;
}

void TMainForm::AttachController()
{
    if (controller_ == nullptr) {
        return;
    }
    // The window is registered first, so that the startup begun on the next line has a view to
    // report to.
    controller_->SetMainView(this);
    controller_->BeginStartup();
}

// Finds the control's class name in a table and runs the function listed for it; a control without
// an entry is left as the skin made it. The static_casts rest on that name, so an entry must name
// exactly the type its function casts to. The functions capture nothing, which lets them be plain
// pointers in a table shared by all calls, and the form reaches them as self.
void TMainForm::Wire(SkinControl* control)
{
    using Wiring = void (*)(TMainForm&, QWidget*);
    // They need the login server: the controller enables them once it is connected.
    static constexpr Wiring kActionButton = [](TMainForm& self, QWidget* widget) {
        widget->setEnabled(false);
        self.actionButtons_.append(static_cast<TuImageButton*>(widget));
    };
    static constexpr Wiring kProgressBar = [](TMainForm& self, QWidget* widget) {
        auto* bar = static_cast<TuW7ProgressBar*>(widget);
        bar->SetPosition(0);
        bar->SetMin(0);
        bar->SetMax(0);
        // Both bar classes share this function, and the class name decides which list a bar joins.
        const bool current = std::string_view(bar->SkinClassName()) == "TuCurProgressBar";
        (current ? self.currentBars_ : self.allBars_).append(bar);
    };
    // By exact class: a subclass of a control named here is not wired unless it has its own line.
    static const NameTable<Wiring, SameClass> kWirings({
        {"TuWebBrowser",
         [](TMainForm& self, QWidget* widget) { self.webPages_.append(static_cast<TuWebBrowser*>(widget)); }},
        {"TuURLButton",
         [](TMainForm& self, QWidget* widget) { self.WireUrlButton(static_cast<TuURLButton*>(widget)); }},
        {"TuStartBtton", kActionButton},
        {"TuRegisterButton", kActionButton},
        {"TuGetBackPassButton", kActionButton},
        {"TuChangePassButton", kActionButton},
        {"TuCurProgressBar", kProgressBar},
        {"TuAllProgressBar", kProgressBar},
        {"TuInfLable",
         [](TMainForm& self, QWidget* widget) {
             auto* label = static_cast<TuInfLable*>(widget);
             // The text from the skin is dropped; the label stays empty until SetStatusLabelText
             // fills it.
             label->clear();
             // The order of wiring becomes the index by which the controller addresses the label;
             // the same holds for the other lists.
             self.statusLabels_.append(label);
         }},
        {"TuTreeView", [](TMainForm& self, QWidget* widget) { self.WireTree(static_cast<TuTreeView*>(widget)); }},
        {"TuServerCombobox",
         [](TMainForm& self, QWidget* widget) {
             auto* combo = static_cast<TuServerCombobox*>(widget);
             combo->clear();
             // activated is emitted when the user picks an entry, not when code changes the
             // current one, so filling the box does not call the controller.
             QObject::connect(combo, &QComboBox::activated, &self, [&self, combo](int index) {
                 if (self.controller_ != nullptr) {
                     // Each entry carries the address of its TServerItem as an integer, so the
                     // items have to outlive the entries. An entry without data gives a null
                     // pointer.
                     self.controller_->ServerComboboxChange(
                         reinterpret_cast<TServerItem*>(combo->itemData(index).value<quintptr>()));
                 }
             });
         }},
        {"TuResolutionCombobox",
         [](TMainForm& self, QWidget* widget) {
             auto* combo = static_cast<TuResolutionCombobox*>(widget);
             combo->update();
             combo->clear();
             QObject::connect(combo, &QComboBox::activated, &self, [&self, combo](int index) {
                 if (self.controller_ != nullptr) {
                     self.controller_->ResolutionComboboxChange(index, combo->itemText(index));
                 }
             });
             self.resolutions_.append(combo);
         }},
        {"TuImage",
         [](TMainForm& self, QWidget* widget) {
             // On a true-colour display a visible image stops being a widget of its own: it is
             // hidden and tagged, and paintEvent draws its picture with its alpha. An image that
             // the skin itself hides gets no tag and so stays unseen.
             if (TrueColorDisplay && self.TransparentColor() && !widget->isHidden()) {
                 widget->hide();
                 static_cast<TuImage*>(widget)->SetTag(kLayerTag);
             }
         }},
        {"TuIDEdit",
         [](TMainForm& self, QWidget* widget) {
             DebugLog("绑定账号输入框事件");
             // One pointer and no list: if a skin has several such boxes, the one wired last is
             // the one AccountText reads.
             self.accountEdit_ = static_cast<TuIDEdit*>(widget);
         }},
        {"TuPWEdit",
         [](TMainForm& self, QWidget* widget) {
             DebugLog("绑定密码输入框事件");
             self.passwordEdit_ = static_cast<TuPWEdit*>(widget);
         }},
    });
    if (const Wiring* wire = kWirings.Find(control->SkinClassName())) {
        (*wire)(*this, control->Widget());
    }
}

void TMainForm::WireUrlButton(TuURLButton* button)
{
    // Buttons of every kind are listed, so a custom one takes up an index too.
    urlButtons_.append(button);
    const QString url = button->URL();
    switch (button->URLKind()) {
    case TuURLKind::ukHomePage:
        DebugLogText(QStringLiteral("sHomePage (%1)").arg(url));
        if (controller_ != nullptr) {
            controller_->SetHomePage(url);
        }
        break;
    case TuURLKind::ukPayPage:
        DebugLogText(QStringLiteral("sPayPage (%1)").arg(url));
        if (controller_ != nullptr) {
            controller_->SetPayPage(url);
        }
        break;
    case TuURLKind::ukContactPage:
        DebugLogText(QStringLiteral("sContactPage (%1)").arg(url));
        if (controller_ != nullptr) {
            controller_->SetContactPage(url);
        }
        break;
    // The controller is told nothing here; it can ask for such a button's address through
    // UrlButtonAddress.
    case TuURLKind::ukCustom:
        break;
    }
}

void TMainForm::WireTree(TuTreeView* tree)
{
    {
        // Signals are blocked just for the clearing; the braces end the block before the
        // connections below.
        const QSignalBlocker blocker(tree);
        tree->clear();
    }
    // A tree that comes second in the skin takes the controller's tree over from the first one.
    const auto allow = [this] { return controller_ == nullptr || controller_->AllowTreeChange(); };
    // The tree and its adapter share this filter. Without a controller every change is allowed.
    tree->SetChangeFilter(allow);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree] {
        // The selection can also change to nothing, and the controller is not told of that.
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        if (controller_ != nullptr && !selected.isEmpty()) {
            controller_->TreeChangeNode(selected.first());
        }
    });
    connect(tree, &TuTreeView::MouseDown, this, [this, tree](Qt::MouseButton, QPoint position) {
        if (controller_ != nullptr) {
            // A press on the empty area finds no item, and the null pointer is passed on, so the
            // controller has to expect it.
            controller_->TreeMouseDown(tree->itemAt(position));
        }
    });
    // Made once: the first tree wired is the one ServerTree hands out, while the signals of a
    // later tree are connected above all the same.
    if (!tree_) {
        tree_ = std::make_unique<TServerTreeAdapter>(tree, allow);
    }
}

// Direct children of the form in their child order, which is also the order of painting: a later
// picture covers an earlier one. The mask and paintEvent both use this list, so the shape matches
// what is drawn.
QList<TuImage*> TMainForm::LayerImages() const
{
    QList<TuImage*> images;
    for (QObject* child : children()) {
        auto* image = qobject_cast<TuImage*>(child);
        if (image != nullptr && image->Tag() == kLayerTag && image->HasPicture()) {
            images.append(image);
        }
    }
    return images;
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    // The base paints first and the layers go over it. Qt paints child widgets after their parent,
    // so every visible control lies above the layers.
    TuForm::paintEvent(event);
    if (TrueColorDisplay) {
        QPainter painter(this);
        for (const TuImage* image : LayerImages()) {
            painter.drawImage(image->pos(), image->PictureImage());
        }
    }
    // FirstPaint is emitted once in the window's life, after the first picture has been drawn.
    if (!painted_) {
        painted_ = true;
        emit FirstPaint();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The base class handles the event first, because it may refuse to close; Closed is emitted
    // only for an accepted event.
    TuForm::closeEvent(event);
    if (event->isAccepted()) {
        emit Closed();
    }
}

int TMainForm::ComponentCount() const
{
    return static_cast<int>(Components().size());
}

void TMainForm::SetStatusLabelColor(int index, TColor color)
{
    if (auto* label = At(statusLabels_, index)) {
        // Works on a copy of the label's palette, so its other colours stay as they are.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, FromPlatform(color));
        label->setPalette(palette);
    }
}

void TMainForm::SetStatusLabelText(int index, const QString& text)
{
    if (auto* label = At(statusLabels_, index)) {
        label->setText(text);
    }
}

// Null when the skin has no tree, and also when the tree has been destroyed while its adapter
// remains.
IServerTreeView* TMainForm::ServerTree()
{
    return tree_ && tree_->Tree() != nullptr ? tree_.get() : nullptr;
}

void TMainForm::SetResolutionItems(int index, const QStringList& items)
{
    if (auto* combo = At(resolutions_, index)) {
        // Filling the box changes its current entry several times; the blocker keeps those changes
        // from any listener.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(items);
        // addItems makes the first entry of an empty box current; -1 leaves nothing chosen until
        // SelectResolution or the user picks one.
        combo->setCurrentIndex(-1);
    }
}

void TMainForm::SelectResolution(int index, int item)
{
    if (auto* combo = At(resolutions_, index)) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(item);
    }
}

void TMainForm::ToggleResolutionDropDown(int index)
{
    if (auto* combo = At(resolutions_, index)) {
        combo->ToggleDropDown();
    }
}

void TMainForm::PrepareWebPage(int index)
{
    // The page refuses script dialogs and new windows on its own (TuWebPage); nothing is left to set.
    Q_UNUSED(index);
}

QString TMainForm::ResolvePageAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || !QUrl(trimmed).scheme().isEmpty() || QDir::isAbsolutePath(trimmed)) {
        return trimmed;
    }
    return QUrl::fromLocalFile(QDir(uHomePath).absoluteFilePath(trimmed)).toString();
}

void TMainForm::NavigateWebPage(int index, const QString& address)
{
    if (auto* page = At(webPages_, index)) {
        page->Navigate(ResolvePageAddress(address));
    }
}

QString TMainForm::UrlButtonAddress(int index) const
{
    auto* button = At(urlButtons_, index);
    return button != nullptr ? button->URL() : QString();
}

void TMainForm::EnableUrlButton(int index, bool enable)
{
    if (auto* button = At(urlButtons_, index)) {
        button->SetEnabledByController(enable);
    }
}

void TMainForm::SetActionButtonsEnabled(bool enable)
{
    for (const auto& button : actionButtons_) {
        // The list keeps its entry when a button is destroyed, so each one is tested.
        if (button != nullptr) {
            button->SetEnabledByController(enable);
        }
    }
}

// A skin without an account box gives an empty text, the same as a box left blank.
QString TMainForm::AccountText() const
{
    return accountEdit_ != nullptr ? accountEdit_->text() : QString();
}

void TMainForm::SetAccountText(const QString& text)
{
    if (accountEdit_ != nullptr) {
        accountEdit_->setText(text);
    }
}

QString TMainForm::PasswordText() const
{
    return passwordEdit_ != nullptr ? passwordEdit_->text() : QString();
}

TFrmSetting* TMainForm::SettingsDialog()
{
    // Made on first use and kept, so the signal is connected once per dialog and not once per
    // opening.
    if (settingsDialog_ == nullptr) {
        settingsDialog_ = new TFrmSetting(this);
        connect(settingsDialog_, &TFrmSetting::HomePathClicked, this, &TMainForm::ChooseGameFolder);
    }
    return settingsDialog_;
}

void TMainForm::ChooseGameFolder()
{
    // The dialog needs the run's channel; without a launcher behind the window there is nothing to choose for.
    if (controller_ == nullptr) {
        return;
    }
    // The chooser belongs to the settings dialog while that is open, so that it appears over it,
    // and otherwise to the main window.
    QWidget* owner = settingsDialog_ != nullptr && settingsDialog_->isVisible() ? settingsDialog_.data()
                                                                                : static_cast<QWidget*>(this);
    TFrmSelPath dialog(owner);
    dialog.SetBaseFolder(uHomePath);
    dialog.SetChannel(controller_->LauncherRun().ExeInfo.nGMChannel);
    dialog.move(owner->geometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    // exec runs an event loop of its own in which other code can act, so the controller is tested
    // again before it is used.
    if (dialog.exec() == QDialog::Accepted && controller_ != nullptr) {
        controller_->SetGameFolder(dialog.GameFolder());
    }
}

void TMainForm::ShowErrorMessage(const QString& caption, const QString& text)
{
    QMessageBox::critical(this, caption, text);
}

bool TMainForm::ExecSettingsDialog(TClientSettings& settings)
{
    TFrmSetting* dialog = SettingsDialog();
    // The dialog gets a pointer to the caller's display settings and needs it before
    // LoadFromSettings fills its fields.
    dialog->SetOptions(&settings.Display);
    dialog->LoadFromSettings();
    dialog->move(geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog outlives this call but the caller's settings may not, so the pointer is taken
    // back on acceptance and refusal alike.
    dialog->SetOptions(nullptr);
    return accepted;
}

TAccountDialogs* TMainForm::AccountDialogs()
{
    if (!accountDialogs_) {
        // Without a controller or its request object nothing is created and nothing is remembered,
        // so a later call tries again. Once made, the dialogs keep a reference to the requests,
        // which therefore have to live as long as they do.
        if (controller_ == nullptr || controller_->AccountRequests() == nullptr) {
            return nullptr;
        }
        accountDialogs_ =
            std::make_unique<TAccountDialogs>(controller_->AccountService(), *controller_->AccountRequests(), this);
    }
    return accountDialogs_.get();
}

// True says that the dialog was shown, not that an account was registered; false means that the
// dialogs could not be made yet.
bool TMainForm::ShowRegisterDialog(TServerInfo& serverInfo)
{
    TAccountDialogs* dialogs = AccountDialogs();
    if (dialogs == nullptr) {
        return false;
    }
    dialogs->ShowRegister(&serverInfo);
    return true;
}

bool TMainForm::ShowChangePasswordDialog()
{
    TAccountDialogs* dialogs = AccountDialogs();
    if (dialogs == nullptr) {
        return false;
    }
    dialogs->ShowChangePassword();
    return true;
}

bool TMainForm::ShowGetBackPasswordDialog()
{
    TAccountDialogs* dialogs = AccountDialogs();
    if (dialogs == nullptr) {
        return false;
    }
    dialogs->ShowGetBackPassword();
    return true;
}

void TMainForm::ShowAccountReply(int ident, int recog)
{
    if (TAccountDialogs* dialogs = AccountDialogs()) {
        dialogs->AccountReply(ident, recog);
    }
}

bool TMainForm::AskYesNo(const QString& caption, const QString& text)
{
    // Anything but Yes gives false, so closing the box without an answer counts as No.
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::OpenInBrowser(const QUrl& address)
{
    // A skin names these addresses: only web pages go to the system, never a local program or file.
    if (!IsWebAddress(address)) {
        DebugLog("只打开 http/https 地址: " + address.toString().toStdString());
        return;
    }
    if (!QDesktopServices::openUrl(address)) {
        DebugLog("无法打开浏览器: " + address.toString().toStdString());
    }
}

void TMainForm::CloseApplication()
{
    // Goes through closeEvent like a close by the user, so Closed is emitted here as well.
    close();
}

// The form lives for this call alone and borrows the session and the thread from the caller. The
// result is true however the run ended.
bool TMainForm::RunUpgradeWindow(TUpgradeSession& session, QThread& worker)
{
    TfrmUpgradeDownload form(session, worker);
    form.Run();
    return true;
}

const QList<QPointer<TuW7ProgressBar>>& TMainForm::Bars(ProgressBarKind kind) const
{
    return kind == ProgressBarKind::Current ? currentBars_ : allBars_;
}

int TMainForm::ProgressBarCount(ProgressBarKind kind) const
{
    return static_cast<int>(Bars(kind).size());
}

IMainView::ProgressBarState TMainForm::ProgressBar(ProgressBarKind kind, int index) const
{
    // A missing bar gives a default state, so the caller need not check the index first.
    if (auto* bar = At(Bars(kind), index)) {
        return {bar->Min(), bar->Max(), bar->Position()};
    }
    return {};
}

void TMainForm::SetProgressBar(ProgressBarKind kind, int index, const ProgressBarState& state)
{
    if (auto* bar = At(Bars(kind), index)) {
        // Range first, so that neither end pushes the other aside on the way.
        bar->SetMin(std::min(state.min, bar->Max()));
        // Going from 0..100 to 200..300, the minimum first rises to 100, the lower of 200 and the
        // old maximum; then the maximum becomes 300 and the minimum 200. The minimum thus never
        // passes the maximum in force.
        bar->SetMax(state.max);
        bar->SetMin(state.min);
        // Set last, when the new range is in place, so that it is not measured against the old
        // one.
        bar->SetPosition(state.position);
    }
}
