#pragma once

#include "ui/WebView.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QProcess;

// The web page drawn by the page program (launcher-webpage) in a process of its own and embedded into this
// native child window. The web engine never enters the launcher's process, and the program, with all the
// processes of its engine, ends when this view goes (the window hidden). X11 only: it embeds by window id.
class TWebPageProcess : public QWidget, public IWebView
{
    Q_OBJECT

public:
    // Starts the program; the view shows the failure text when it cannot start or ends on its own.
    TWebPageProcess(const QString& program, QWidget* parent);
    ~TWebPageProcess() override;

    QWidget* Widget() override { return this; }
    void Load(const QUrl& url) override;
    QUrl Url() const override { return url_; }
    QString Title() const override { return title_; }
    void SetRefusalHandler(std::function<void(const QUrl&)> handler) override { refused_ = std::move(handler); }

    // The page program's process id while it runs, else 0.
    qint64 ProcessId() const;
    bool Failed() const { return failed_; }

signals:
    // Named like the engine view's own, so that the control connects to both alike.
    void loadFinished(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Send(const QByteArray& line);
    void ReadEvents();
    void Fail(const QString& why);

    QPointer<QProcess> process_;
    QByteArray pending_;
    QUrl url_;
    QString title_;
    std::function<void(const QUrl&)> refused_;
    bool failed_ = false;
};
