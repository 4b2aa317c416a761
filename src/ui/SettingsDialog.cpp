#include "ui/SettingsDialog.h"

#include "core/ClientDisplayOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

QCheckBox* CheckBox(QWidget* parent, const QString& text, QRect geometry, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(geometry);
    box->setChecked(checked);
    return box;
}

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
    LabHomePath->installEventFilter(this);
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
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(chkMainI, chkWindow);
    setTabOrder(chkWindow, cbbScreenSize);
    setTabOrder(cbbScreenSize, chkVBlank);
    setTabOrder(chkVBlank, chk3D);
    setTabOrder(chk3D, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    cbbScreenSize->addItems(ResolutionTexts(DisplayModes()));
}

QStringList TFrmSetting::ResolutionTexts(const QList<QSize>& modes)
{
    QList<QSize> sizes;
    for (const QSize& mode : modes) {
        if (mode.width() > 640 && !sizes.contains(mode)) {
            sizes.append(mode);
        }
    }
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
    });
    QStringList texts;
    for (const QSize& size : sizes) {
        texts.append(SizeText(size.width(), size.height()));
    }
    if (texts.isEmpty()) {
        texts = QStringList{QStringLiteral("800x600"), QStringLiteral("1024x768")};
    }
    return texts;
}

QList<QSize> TFrmSetting::DisplayModes()
{
    QList<QSize> modes;
    for (const QScreen* screen : QGuiApplication::screens()) {
        modes.append(screen->size());
        modes.append(screen->availableSize());
    }
    return modes;
}

void TFrmSetting::LoadFromSettings()
{
    if (options_ == nullptr) {
        return;
    }
    chkWindow->setChecked(options_->FullScreen == 0);
    chkVBlank->setChecked(options_->VBlank != 0);
    chk3D->setChecked(options_->Do3D != 0);
    int item = cbbScreenSize->findText(SizeText(options_->ScreenWidth, options_->ScreenHeight));
    if (item < 0 && cbbScreenSize->count() > 0) {
        item = std::max(cbbScreenSize->findText(QStringLiteral("1024x768")), 0);
    }
    cbbScreenSize->setCurrentIndex(item);
}

bool TFrmSetting::StoreIntoSettings()
{
    const QStringList pieces = cbbScreenSize->currentText().split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    const int width = pieces.value(0).toInt(&widthOk);
    const int height = pieces.value(1).toInt(&heightOk);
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
    if (result == QDialog::Accepted && options_ != nullptr && !StoreIntoSettings()) {
        return;
    }
    QDialog::done(result);
}

bool TFrmSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LabHomePath && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette palette = LabHomePath->palette();
        palette.setColor(QPalette::WindowText, event->type() == QEvent::Enter ? QColor(Qt::blue) : QColor(Qt::black));
        LabHomePath->setPalette(palette);
    }
    return QDialog::eventFilter(watched, event);
}
