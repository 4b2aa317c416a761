#pragma once

#include "ui/WebView.h"

#include <QWebEnginePage>
#include <QWebEngineView>

// The page behind the skin's web control. The page opens no dialogs (script alerts, confirms, prompts,
// file choosers), no new windows, and goes nowhere but http, https, file and about addresses.
class TuWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit TuWebPage(QObject* parent = nullptr);

    void SetRefusalHandler(std::function<void(const QUrl&)> handler) { refused_ = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    std::function<void(const QUrl&)> refused_;
};

// The web engine view the web page control shows.
class TWebEngineView : public QWebEngineView, public IWebView
{
    Q_OBJECT

public:
    explicit TWebEngineView(QWidget* parent);

    QWidget* Widget() override { return this; }
    void Load(const QUrl& url) override { load(url); }
    QUrl Url() const override { return url(); }
    QString Title() const override { return title(); }
    void SetRefusalHandler(std::function<void(const QUrl&)> handler) override;

private:
    TuWebPage* page_;
};
