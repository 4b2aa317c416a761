#include "ui/WebPageProcess.h"

#include "net/QtDebugLog.h"
#include "ui/PageHelperProtocol.h"

#include <QCoreApplication>
#include <QPainter>
#include <QProcess>
#include <QTimer>

namespace {

// How long the page program may take to close its engine after being let go, before it is killed.
constexpr int kEndGraceMs = 5000;

} // namespace

TWebPageProcess::TWebPageProcess(const QString& program, QWidget* parent) : QWidget(parent)
{
    // A native window of its own for the program's window to live in, without making the skinned window's
    // other controls native.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    // Owned by the application, not by this view: it must outlive the view long enough to end cleanly.
    process_ = new QProcess(QCoreApplication::instance());
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process_, &QProcess::readyReadStandardOutput, this, &TWebPageProcess::ReadEvents);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Fail(QStringLiteral("网页程序无法启动: ") + process_->errorString());
        }
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        Fail(QStringLiteral("网页程序已结束: ") +
             (status == QProcess::CrashExit ? QStringLiteral("崩溃") : QString::number(code)));
    });
    process_->start(program, {});
    Send(pagehelper::EmbedCommand(winId(), width(), height()));
}

TWebPageProcess::~TWebPageProcess()
{
    if (process_ == nullptr) {
        return;
    }
    QProcess* process = process_;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The end of its input tells the program to close its engine and end; it is killed if it does not.
    process->closeWriteChannel();
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(kEndGraceMs, process, &QProcess::kill);
}

void TWebPageProcess::Load(const QUrl& url)
{
    url_ = url;
    Send(pagehelper::LoadCommand(url));
}

qint64 TWebPageProcess::ProcessId() const
{
    return process_ != nullptr ? process_->processId() : 0;
}

void TWebPageProcess::Send(const QByteArray& line)
{
    if (process_ != nullptr && !failed_) {
        process_->write(line + '\n');
    }
}

void TWebPageProcess::ReadEvents()
{
    pending_.append(process_->readAllStandardOutput());
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const pagehelper::Event event = pagehelper::ParseEvent(pending_.left(end));
        pending_.remove(0, end + 1);
        switch (event.Kind) {
        case pagehelper::EventKind::Loaded:
            url_ = event.Url;
            emit loadFinished(event.Ok);
            break;
        case pagehelper::EventKind::Title:
            title_ = event.Text;
            break;
        case pagehelper::EventKind::Url:
            url_ = event.Url;
            break;
        case pagehelper::EventKind::Refused:
            if (refused_) {
                QUrl refused;
                refused.setScheme(event.Text);
                refused_(refused);
            }
            break;
        case pagehelper::EventKind::Unknown:
            break;
        }
    }
    if (pending_.size() > pagehelper::kMaxLine) {
        pending_.clear();
    }
}

void TWebPageProcess::Fail(const QString& why)
{
    if (failed_) {
        return;
    }
    failed_ = true;
    DebugLogText(why);
    update();
    emit loadFinished(false);
}

void TWebPageProcess::paintEvent(QPaintEvent*)
{
    if (failed_) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("网页无法显示"));
    }
}

void TWebPageProcess::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Send(pagehelper::SizeCommand(width(), height()));
}
