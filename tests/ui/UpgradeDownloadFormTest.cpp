#include "ui/UpgradeDownloadForm.h"

#include "common/EventWait.h"
#include "update/UpgradeSession.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A worker that runs until the session is stopped or ends.
class IdleWorker : public QThread
{
public:
    explicit IdleWorker(TUpgradeSession& session) : session_(session) {}
    // A QThread must not be destroyed while it runs. The session is declared before the worker in
    // the tests, so it is still alive during this wait, which ends only once the session is
    // stopped or done.
    ~IdleWorker() override { wait(); }

protected:
    void run() override
    {
        while (!session_.Stopped() && session_.UpgradeStage < UpgradeStages::kDone) {
            msleep(5);
        }
    }

private:
    TUpgradeSession& session_;
};

} // namespace

TEST(UpgradeDownloadForm, ShowsTheCurrentPackageAndStopsTheWorker)
{
    TUpgradeSession session;
    // This reference is used again after the second AddFile, so the test relies on the first
    // record staying where it is.
    TDownLoadFile& file = session.AddFile();
    file.FFileName = QStringLiteral("mod_tzmr.zip");
    session.AddFile().FFileName = QStringLiteral("mod_tzmr_patch.zip");
    file.FPosition = 300;
    file.FSize = 1000;
    session.CurrentIndex = 0;
    session.UpgradeStage = UpgradeStages::kDownload;
    IdleWorker worker(session);
    worker.start();

    TfrmUpgradeDownload form(session, worker);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("自动更新"));
    // The stage is already kDownload, but no timer tick has run yet, so the initial text still
    // stands.
    EXPECT_EQ(form.LabelStatus->text(), QStringLiteral("正在取得更新信息..."));
    EXPECT_EQ(form.Timer.interval(), 50);
    bool checked = false;
    // Fires inside Run(), after time for about four ticks of 50 ms.
    QTimer::singleShot(200, [&] {
        EXPECT_EQ(form.LabelStatus->text(), QStringLiteral("正在下载 mod_tzmr.zip (300/1000)"));
        EXPECT_EQ(form.ProgressBarCurDownload->value(), 300);
        EXPECT_EQ(form.ProgressBarCurDownload->maximum(), 1000);
        // The overall bar counts files, here two, and not bytes.
        EXPECT_EQ(form.ProgressBarAll->maximum(), 2);
        file.FPhase = TDownLoadFile::kPhaseUnpack;
        file.FPosition = 40;
        file.FSize = 100;
        // The condition never holds, so this simply lets 120 ms pass, enough for two ticks to show
        // the new phase.
        WaitFor([] { return false; }, 120ms);
        EXPECT_EQ(form.LabelStatus->text(), QStringLiteral("正在解压缩 mod_tzmr.zip (40/100)"));
        // While the update finishes, the window stays.
        session.UpgradeStage = UpgradeStages::kFinish;
        form.ButtonStop->click();
        form.close();
        EXPECT_TRUE(form.isVisible());
        session.UpgradeStage = UpgradeStages::kDownload;
        checked = true;
        // With the stage back at kDownload the same click is obeyed and lets Run() return.
        form.ButtonStop->click();
    });
    form.Run();

    EXPECT_TRUE(checked);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(session.Stopped());
    EXPECT_TRUE(session.File(0)->FCancel);
    EXPECT_TRUE(session.File(1)->FCancel);
    EXPECT_TRUE(worker.isFinished());
}

TEST(UpgradeDownloadForm, ClosesItselfOneTickAfterTheWorkerIsDone)
{
    TUpgradeSession session;
    IdleWorker worker(session);
    worker.start();
    TfrmUpgradeDownload form(session, worker);
    session.SetStatusText(QStringLiteral("更新完成..."));
    session.UpgradeStage = UpgradeStages::kDone;
    // Bounds the test: without it, a window that failed to close itself would block Run() for
    // good.
    QTimer::singleShot(5000, &form, &QDialog::reject); // never needed when all is well
    form.Run();

    EXPECT_EQ(session.UpgradeStage, UpgradeStages::kClosing);
    // A normal end must not look like a cancellation by the player.
    EXPECT_FALSE(session.Stopped());
    EXPECT_EQ(form.LabelStatus->text(), QStringLiteral("更新完成..."));
    // Both bars filled, whatever their maximum.
    EXPECT_EQ(form.ProgressBarAll->value(), form.ProgressBarAll->maximum());
    EXPECT_EQ(form.ProgressBarCurDownload->value(), form.ProgressBarCurDownload->maximum());
}
