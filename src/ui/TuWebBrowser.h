#pragma once

#include "SkinControl.h"

#include <QWebEnginePage>
#include <QWebEngineView>

// The page behind the skin's web control. Pages come from the operator's web site and whatever it
// links to, so the page opens no dialogs (script alerts, confirms, prompts, file choosers), no new
// windows, and goes nowhere but http, https, file and about addresses.
class TuWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit TuWebPage(QObject* parent = nullptr);

    static bool IsAllowedScheme(const QUrl& url);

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
};

// The skin's web page control.
class TuWebBrowser : public QWebEngineView, public SkinControl
{
    Q_OBJECT

public:
    explicit TuWebBrowser(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuWebBrowser"; }

    // Loads an address; addresses of other schemes are refused (and logged).
    void Navigate(const QString& address);

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
};
