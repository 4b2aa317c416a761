#pragma once

#include "net/WebAddress.h"
#include "platform/SuperUser.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>

class QWidget;

// The engine-backed part of the skin's web page control. It lives in a module of its own
// ("launcher-webview"), loaded once the window has shown its first frame: the web engine's libraries
// and its start would otherwise hold back the first frame by several times what the rest of the start
// costs.
class IWebView
{
public:
    virtual ~IWebView() = default;

    // The view's widget; it belongs to the parent given at creation.
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    // Told about every navigation the page refuses (the caller logs it).
    virtual void SetRefusalHandler(std::function<void(const QUrl&)> handler) = 0;
};

// The module's one exported function: creates a view as a child of parent.
using WebViewFactory = IWebView* (*)(QWidget* parent);
inline constexpr char kWebViewFactoryName[] = "LauncherCreateWebView";

// Pages come from the operator's web site and whatever it links to: they go nowhere but web pages,
// local notice files and blank pages.
inline bool IsAllowedWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return IsWebAddress(url) || scheme == QLatin1String("file") || scheme == QLatin1String("about");
}

// As root the engine refuses to start with its sandbox and ends the whole process without a window or a
// word. Operators often try the launcher as root: the sandbox is then turned off before the engine starts
// (unless the environment has decided already); true when it was turned off here, and the caller says so
// in its log.
inline bool TurnOffEngineSandboxAsRoot()
{
    static const char kSandboxSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";
    if (!platform::RunsAsSuperUser() || qEnvironmentVariableIsSet(kSandboxSwitch)) {
        return false;
    }
    qputenv(kSandboxSwitch, "1");
    return true;
}
