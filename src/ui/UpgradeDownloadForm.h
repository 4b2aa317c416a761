#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class TUpgradeSession;

// The mod-package update window ("自动更新"): the worker's status and the progress of the current package
// and of all packages, read from the session every 50 ms, and a stop button.
class TfrmUpgradeDownload : public QDialog
{
    Q_OBJECT

public:
    TfrmUpgradeDownload(TUpgradeSession& session, QThread& worker, QWidget* parent = nullptr);

    // Shows the window modally until the worker's run is over or the player stops it.
    void Run();

    QLabel* LabelStatus;
    QProgressBar* ProgressBarCurDownload;
    QProgressBar* ProgressBarAll;
    QPushButton* ButtonStop;
    QTimer Timer;

    void TimerTimer();
    void ButtonStopClick();

    // Escape and the close box close as the stop button does; never while the update finishes.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool Finishing() const;
    // Stops what still runs and waits a moment for the worker.
    void StopWorker();

    TUpgradeSession& session_;
    QThread& worker_;
};
