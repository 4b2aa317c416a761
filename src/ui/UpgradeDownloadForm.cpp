#include "ui/UpgradeDownloadForm.h"

#include "update/UpgradeSession.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {

constexpr int kTimerIntervalMs = 50;
// How long closing waits for the worker; a transfer it cancels ends well within it.
constexpr unsigned long kWorkerWaitMs = 1000;

int BarValue(qint64 value)
{
    // Negative counts become 0 and larger ones stop at the greatest int, so the cast cannot
    // overflow.
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// Bars count in int: large packages are shown in KiB.
void SetBar(QProgressBar& bar, qint64 position, qint64 maximum)
{
    // The shift is chosen from the maximum and applied to both numbers, which keeps their ratio: 1
    // GiB of 3 GiB becomes 1048576 of 3145728. A maximum of 0 gives the range 0 to 0, which Qt
    // draws as a busy bar.
    const int shift = maximum > std::numeric_limits<int>::max() ? 10 : 0;
    bar.setRange(0, BarValue(std::max<qint64>(maximum, 0) >> shift));
    // QProgressBar ignores a value outside its range, so a position past the maximum is cut to it
    // first.
    bar.setValue(BarValue(std::min(position, maximum) >> shift));
}

} // namespace

TfrmUpgradeDownload::TfrmUpgradeDownload(TUpgradeSession& session, QThread& worker, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session), worker_(worker)
{
    setWindowTitle(QStringLiteral("自动更新"));
    setModal(true);

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    LabelStatus = new QLabel(QStringLiteral("正在取得更新信息..."), group);
    LabelStatus->setStyleSheet(QStringLiteral("color: blue"));
    LabelStatus->setMinimumWidth(320);
    ProgressBarCurDownload = new QProgressBar(group);
    ProgressBarAll = new QProgressBar(group);
    for (QProgressBar* bar : {ProgressBarCurDownload, ProgressBarAll}) {
        bar->setMinimum(0);
        bar->setValue(0);
    }
    grid->addWidget(new QLabel(QStringLiteral("当前状态:"), group), 0, 0);
    grid->addWidget(LabelStatus, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前进度:"), group), 1, 0);
    grid->addWidget(ProgressBarCurDownload, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("总体进度:"), group), 2, 0);
    grid->addWidget(ProgressBarAll, 2, 1);

    ButtonStop = new QPushButton(QStringLiteral("停止"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ButtonStop, 0, Qt::AlignRight);
    connect(ButtonStop, &QPushButton::clicked, this, &TfrmUpgradeDownload::ButtonStopClick);

    Timer.setInterval(kTimerIntervalMs);
    connect(&Timer, &QTimer::timeout, this, &TfrmUpgradeDownload::TimerTimer);
}

void TfrmUpgradeDownload::Run()
{
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be settled by adjustSize before this, as rect() is used to centre the
        // window.
        move(screen->availableGeometry().center() - rect().center());
    }
    Timer.start();
    exec();
}

void TfrmUpgradeDownload::TimerTimer()
{
    LabelStatus->setText(session_.StatusText());
    const int stage = session_.UpgradeStage;
    if (stage == UpgradeStages::kDownload) {
        if (const TDownLoadFile* file = session_.CurrentFile()) {
            const QString format = file->FPhase == TDownLoadFile::kPhaseUnpack ? QStringLiteral("正在解压缩 %1 (%2/%3)")
                                                                               : QStringLiteral("正在下载 %1 (%2/%3)");
            const qint64 position = file->FPosition;
            const qint64 size = file->FSize;
            LabelStatus->setText(format.arg(file->FFileName, QString::number(position), QString::number(size)));
            SetBar(*ProgressBarCurDownload, position, size);
            SetBar(*ProgressBarAll, session_.CurrentIndex, session_.FileCount());
        }
    } else if (stage == UpgradeStages::kDone) {
        for (QProgressBar* bar : {ProgressBarCurDownload, ProgressBarAll}) {
            if (bar->maximum() == 0) {
                bar->setMaximum(1);
            }
            bar->setValue(bar->maximum());
        }
        session_.UpgradeStage = UpgradeStages::kClosing;
    } else if (stage == UpgradeStages::kClosing) {
        Timer.stop();
        accept();
    }
}

bool TfrmUpgradeDownload::Finishing() const
{
    return session_.UpgradeStage == UpgradeStages::kFinish;
}

void TfrmUpgradeDownload::StopWorker()
{
    // The stop request must come before the wait, which blocks this thread's event loop for up to
    // kWorkerWaitMs.
    session_.Stop();
    worker_.wait(kWorkerWaitMs);
}

void TfrmUpgradeDownload::ButtonStopClick()
{
    if (Finishing()) {
        return;
    }
    reject();
}

void TfrmUpgradeDownload::reject()
{
    if (Finishing()) {
        return;
    }
    Timer.stop();
    StopWorker();
    QDialog::reject();
}

void TfrmUpgradeDownload::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open.
    if (Finishing()) {
        event->ignore();
        return;
    }
    if (isVisible() && session_.UpgradeStage != UpgradeStages::kClosing) {
        Timer.stop();
        StopWorker();
    }
    QDialog::closeEvent(event);
}
