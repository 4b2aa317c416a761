/*
 * Edits the display options through a pointer that the dialog keeps but does not own. SetOptions
 * has to come before LoadFromSettings, which copies the options into the controls; the struct must
 * stay alive until the dialog closes or is detached. Closing runs through done, which on
 * acceptance has StoreIntoSettings parse the chosen resolution and write the fields back. The
 * resolution list is built once in the constructor, from the display's modes or, failing that,
 * from common sizes that fit the screen.
 */
#include "ui/SettingsDialog.h"

#include "core/ClientDisplayOptions.h"
#include "platform/DebugLog.h"
#include "platform/DisplayModes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <string>

namespace {

QCheckBox* CheckBox(QWidget* parent, const QString& text, QRect geometry, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(geometry);
    box->setChecked(checked);
    return box;
}

// Display sizes in common use (4:3, 5:4, 16:10, 16:9, 21:9), for a display whose modes cannot be listed.
constexpr QSize kCommonSizes[] = {
    {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024},
    {1360, 768},  {1366, 768},  {1400, 1050}, {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080},
    {1920, 1200}, {2048, 1152}, {2560, 1080}, {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160},
};

QString SizeText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

} // namespace

TFrmSetting::TFrmSetting(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FrmSetting"));
    setWindowTitle(QStringLiteral("游戏设置"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(258, 169);

    chkMainI = CheckBox(this, QStringLiteral("经典界面"), {8, 11, 97, 17}, true);
    // Disabled, so the player cannot change it: it stays checked unless code clears it, and
    // StoreIntoSettings then writes NewInterface as 0.
    chkMainI->setEnabled(false);
    chkWindow = CheckBox(this, QStringLiteral("窗口模式"), {134, 11, 97, 17}, true);
    LabelDisplaySize = new QLabel(QStringLiteral("分辨率"), this);
    LabelDisplaySize->move(8, 38);
    cbbScreenSize = new QComboBox(this);
    cbbScreenSize->setEditable(false);
    cbbScreenSize->setGeometry(72, 34, 178, 21);
    chkVBlank = CheckBox(this, QStringLiteral("垂直同步"), {8, 61, 97, 17}, true);
    chk3D = CheckBox(this, QStringLiteral("3D加速"), {8, 84, 97, 17}, true);
    LabHomePath = new QLabel(QStringLiteral("重新设置Aldra目录"), this);
    LabHomePath->setGeometry(8, 107, 129, 13);
    QFont underlined = LabHomePath->font();
    underlined.setUnderline(true);
    LabHomePath->setFont(underlined);
    // A QLabel has no clicked signal, so eventFilter watches the label's events to make it act
    // like a link.
    LabHomePath->installEventFilter(this);
    LabHomePath->setCursor(Qt::PointingHandCursor);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 128, 242, 2);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setGeometry(94, 136, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setGeometry(175, 136, 75, 25);
    // accept and reject both end in done, which is where the options are written or the closing is
    // refused.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(chkMainI, chkWindow);
    setTabOrder(chkWindow, cbbScreenSize);
    setTabOrder(cbbScreenSize, chkVBlank);
    setTabOrder(chkVBlank, chk3D);
    setTabOrder(chk3D, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // Filled once per dialog object. A display attached or changed later does not alter the list
    // when the dialog is shown again.
    cbbScreenSize->addItems(ResolutionTexts(DisplayModes()));
}

QStringList TFrmSetting::ResolutionTexts(const QList<QSize>& modes)
{
    QList<QSize> sizes;
    for (const QSize& mode : modes) {
        // The limit is strict, so 640x480 is dropped. A size can occur several times in the input,
        // for instance once per refresh rate; only the first is kept.
        if (mode.width() > 640 && !sizes.contains(mode)) {
            sizes.append(mode);
        }
    }
    // Sorting is done on numbers before the texts are made: as text, "1024x768" would come before
    // "800x600".
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
    });
    QStringList texts;
    for (const QSize& size : sizes) {
        texts.append(SizeText(size.width(), size.height()));
    }
    // Keeps the combo box from being empty, since an empty choice would fail to parse in
    // StoreIntoSettings.
    if (texts.isEmpty()) {
        texts = QStringList{QStringLiteral("800x600"), QStringLiteral("1024x768")};
    }
    return texts;
}

QList<QSize> TFrmSetting::DisplayModes()
{
    std::string reason;
    // A failed query and a successful one with no modes are treated alike: both go on to the
    // common sizes.
    if (auto modes = platform::ListDisplayModes(&reason); modes && !modes->empty()) {
        QList<QSize> sizes;
        for (const platform::DisplayMode& mode : *modes) {
            sizes.append(QSize(mode.width, mode.height));
        }
        return sizes;
    }
    // The screen's size in device pixels: a scaled desktop reports fewer logical ones.
    QSize screenSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Example: a desktop of 1280x720 logical pixels at ratio 1.5 gives 1920x1080. Without the
        // factor the larger sizes the display can show would be left out.
        const qreal ratio = screen->devicePixelRatio();
        screenSize = QSize(qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio));
    }
    DebugLog("display modes cannot be listed (" + reason + "); common sizes up to " +
             std::to_string(screenSize.width()) + "x" + std::to_string(screenSize.height()));
    // Without a primary screen the size is still the default -1x-1, which counts as empty. The
    // result is then an empty list, and ResolutionTexts supplies its two fixed entries.
    return CommonSizesUpTo(screenSize);
}

QList<QSize> TFrmSetting::CommonSizesUpTo(const QSize& screen)
{
    QList<QSize> sizes;
    if (screen.isEmpty()) {
        return sizes;
    }
    for (const QSize& size : kCommonSizes) {
        // Both sides must fit: on a 1366x768 screen 1280x768 is kept, but 1280x800 is not.
        if (size.width() <= screen.width() && size.height() <= screen.height()) {
            sizes.append(size);
        }
    }
    // Adds an unusual size such as 1536x864, which the table lacks. It goes at the end, out of
    // order; ResolutionTexts sorts later.
    if (!sizes.contains(screen)) {
        sizes.append(screen);
    }
    return sizes;
}

void TFrmSetting::LoadFromSettings()
{
    if (options_ == nullptr) {
        return;
    }
    // The check box means windowed, the option means full screen, so the value is inverted here
    // and again when stored. chkMainI is not loaded from the options.
    chkWindow->setChecked(options_->FullScreen == 0);
    chkVBlank->setChecked(options_->VBlank != 0);
    chk3D->setChecked(options_->Do3D != 0);
    int item = cbbScreenSize->findText(SizeText(options_->ScreenWidth, options_->ScreenHeight));
    // A stored size that the list lacks, such as 1000x700, selects 1024x768, or the first entry if
    // that is missing too. Pressing OK then stores the replacement. With an empty list the index
    // stays -1, no selection.
    if (item < 0 && cbbScreenSize->count() > 0) {
        item = std::max(cbbScreenSize->findText(QStringLiteral("1024x768")), 0);
    }
    cbbScreenSize->setCurrentIndex(item);
}

// Needs options_ to be set; done checks that before calling.
bool TFrmSetting::StoreIntoSettings()
{
    const QStringList pieces = cbbScreenSize->currentText().split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    // "1280x720" splits into "1280" and "720". value() gives an empty string for a missing piece,
    // which toInt reports as not a number, so text without an "x" is refused rather than read out
    // of bounds.
    const int width = pieces.value(0).toInt(&widthOk);
    const int height = pieces.value(1).toInt(&heightOk);
    // Both numbers are checked before the first write, so a refusal leaves the options untouched.
    if (!widthOk || !heightOk) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("'%1' is not a valid integer value").arg(cbbScreenSize->currentText()));
        return false;
    }
    options_->NewInterface = chkMainI->isChecked() ? 0 : 1;
    options_->FullScreen = chkWindow->isChecked() ? 0 : 1;
    options_->VBlank = chkVBlank->isChecked() ? 1 : 0;
    options_->Do3D = chk3D->isChecked() ? 1 : 0;
    options_->ScreenWidth = width;
    options_->ScreenHeight = height;
    return true;
}

void TFrmSetting::done(int result)
{
    // Returning without the base call is what keeps the dialog open after a bad resolution.
    // Storing comes first, so that whoever waits for the result finds the new values. Cancel and
    // detached options skip the storing.
    if (result == QDialog::Accepted && options_ != nullptr && !StoreIntoSettings()) {
        return;
    }
    QDialog::done(result);
}

bool TFrmSetting::eventFilter(QObject* watched, QEvent* event)
{
    // Hovering only recolours the text, blue on entering and black on leaving; the event is then
    // passed on as usual.
    if (watched == LabHomePath && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette palette = LabHomePath->palette();
        palette.setColor(QPalette::WindowText, event->type() == QEvent::Enter ? QColor(Qt::blue) : QColor(Qt::black));
        LabHomePath->setPalette(palette);
    }
    if (watched == LabHomePath && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit HomePathClicked();
        // The click is consumed here; other events, and other mouse buttons, take the base class's
        // path.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
