#include "TuWebBrowser.h"

#include <DebugLog.h>
#include <QWebEngineSettings>

TuWebPage::TuWebPage(QObject* parent) : QWebEnginePage(parent)
{
    QWebEngineSettings* pageSettings = settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pageSettings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
}

bool TuWebPage::IsAllowedScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file") ||
           scheme == QLatin1String("about");
}

bool TuWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!IsAllowedScheme(url)) {
        // Only the scheme is logged: addresses can carry session tokens.
        DebugLog("TuWebBrowser refused an address of scheme \"" + url.scheme().toStdString() + "\"");
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* TuWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

void TuWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool TuWebPage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool TuWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

QStringList TuWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}

void TuWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

TuWebBrowser::TuWebBrowser(QWidget* parent) : QWebEngineView(parent), SkinControl(this)
{
    setPage(new TuWebPage(this));
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TuWebBrowser::Navigate(const QString& address)
{
    QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || !TuWebPage::IsAllowedScheme(url)) {
        DebugLog("TuWebBrowser refused an address of scheme \"" + url.scheme().toStdString() + "\"");
        return;
    }
    load(url);
}

bool TuWebBrowser::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SameName(name, "Align")) {
        return SetAlignProperty(value);
    }
    // The platform browser's settings: script error dialogs are never shown here (Silent), the OLE
    // state (ControlData) and the rest have no counterpart.
    static constexpr std::string_view kBrowserSettings[] = {
        "Silent",         "ControlData", "RegisterAsBrowser", "RegisterAsDropTarget", "Offline",     "AddressBar",
        "StatusBar",      "ToolBar",     "MenuBar",           "FullScreen",           "TheaterMode", "Resizable",
        "SelectedEngine", "ParentWindow"};
    for (auto setting : kBrowserSettings) {
        if (SameName(name, setting)) {
            return true;
        }
    }
    return false;
}
