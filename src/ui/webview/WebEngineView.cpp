/*
 * Puts a restricted page into a web engine view and offers it through IWebView. Each navigation
 * request is checked for its scheme first and goes on to the engine's own decision only when that
 * passes; a refused address is handed to the handler, if one is set. The remaining overrides
 * replace the engine's dialogs with fixed negative or empty answers.
 */
#include "ui/webview/WebEngineView.h"

#include <QWebEngineSettings>

TuWebPage::TuWebPage(QObject* parent) : QWebEnginePage(parent)
{
    QWebEngineSettings* pageSettings = settings();
    // These are the page's own settings, so other pages of the same profile keep theirs.
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pageSettings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
}

bool TuWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!IsAllowedWebScheme(url)) {
        if (refused_) {
            refused_(url);
        }
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* TuWebPage::createWindow(WebWindowType)
{
    // Null tells the engine that no page takes the new window, so the request is dropped.
    return nullptr;
}

void TuWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool TuWebPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // The script sees the same answer as if the user had pressed Cancel.
    return false;
}

bool TuWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

QStringList TuWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list counts as a cancelled file choice.
    return {};
}

void TuWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

TWebEngineView::TWebEngineView(QWidget* parent) : QWebEngineView(parent), page_(new TuWebPage(this))
{
    setPage(page_);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TWebEngineView::SetRefusalHandler(std::function<void(const QUrl&)> handler)
{
    page_->SetRefusalHandler(std::move(handler));
}
