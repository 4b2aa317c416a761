#pragma once

#include "ui/WebView.h"

#include <QString>

class QWidget;

// A web view for the skin's web page control, or null when there is none to be had (why is logged). On X11
// the page is drawn by the page program beside the launcher (ui/WebPageProcess.h), so that the web engine
// never enters the launcher and ends while the window is hidden; elsewhere (offscreen, Wayland), or when
// that program is missing, the view comes from the web view module inside the launcher's process.
// LAUNCHER_WEBVIEW_IN_PROCESS=1 asks for the module on X11 too.
IWebView* CreateWebView(QWidget* parent);

// Loads the web view module once per process and hands out its factory. The module lives beside the
// launcher executable: an installed release, a player bundle and the launcher's copy in the game folder
// all have it there.
class TWebViewModule
{
public:
    static TWebViewModule& Instance();
    // The web engine shares its drawing contexts with the application; since the engine is loaded after
    // the application object exists, that must be asked for before it is created. Not where the page
    // program will draw the page (X11): the shared context would pull the OpenGL driver into the launcher
    // for nothing (on a machine without a GPU, Mesa's software renderer with LLVM, some 25 MB).
    static void PrepareApplication();

    // The factory, or null when the module cannot be loaded (why is logged, once).
    WebViewFactory Factory();

private:
    TWebViewModule() = default;

    bool tried_ = false;
    WebViewFactory factory_ = nullptr;
};
