/*
 * Lets the player settle the game folder in one of two ways, each ending in gameFolder_ and an
 * accepted dialog. The default button builds the path from the base folder and channel, so
 * SetBaseFolder and SetChannel must be called before it is clicked; the other button opens a
 * folder picker. The caller reads GameFolder once the dialog is accepted.
 */
#include "ui/SelPathDialog.h"

#include "net/QtDebugLog.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

TFrmSelPath::TFrmSelPath(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmSelPath"));
    setWindowTitle(QStringLiteral("游戏目录选择"));
    setFixedSize(517, 163);
    btndefault = new QPushButton(QStringLiteral("直接启动游戏"), this);
    btndefault->setGeometry(125, 15, 150, 50);
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(17);
    big.setBold(true);
    btndefault->setFont(big);
    lbpath = new QLabel(QStringLiteral("00"), this);
    lbpath->move(187, 85);
    btnselpath = new QPushButton(QStringLiteral("自定义游戏目录"), this);
    btnselpath->setGeometry(140, 104, 120, 45);
    // Sample buttons the dialog's design carried; they do nothing.
    const struct
    {
        const char* name;
        QPoint position;
    } samples[] = {{"AeroButton1", {281, 24}}, {"AdvGlassButton1", {281, 71}}, {"RzButton1", {296, 112}}};
    for (const auto& sample : samples) {
        auto* button = new QPushButton(QString::fromLatin1(sample.name), this);
        button->setObjectName(QString::fromLatin1(sample.name));
        button->move(sample.position);
    }
    connect(btndefault, &QPushButton::clicked, this, &TFrmSelPath::btndefaultClick);
    connect(btnselpath, &QPushButton::clicked, this, &TFrmSelPath::btnselpathClick);
}

void TFrmSelPath::btndefaultClick()
{
    // The parts are joined as they are: base "D:/Games/" and channel 3 give
    // "D:/Games/GameClient3". Without the trailing delimiter the result would be
    // "D:/GamesGameClient3".
    gameFolder_ = baseFolder_ + QStringLiteral("GameClient") + QString::number(channel_);
    DebugLogText(QStringLiteral(" TFrmSelPath.btndefaultClick g_sOrenPath = ") + gameFolder_);
    accept();
}

void TFrmSelPath::btnselpathClick()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择下载客户端的目录"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QFileDialog::ShowDirsOnly);
    // The picker returns an empty string when cancelled. The earlier choice then stays and the
    // dialog remains open for another try.
    if (!folder.isEmpty()) {
        gameFolder_ = folder;
    }
    DebugLogText(QStringLiteral(" TFrmSelPath.btnselpathClick g_sOrenPath = ") + gameFolder_);
    if (!folder.isEmpty()) {
        accept();
    }
}
