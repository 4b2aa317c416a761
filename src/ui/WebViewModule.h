#pragma once

#include "ui/WebView.h"

#include <QString>

// Loads the web view module once per process and hands out its factory. The module is looked for beside
// the launcher executable first (where a release ships it), then where this build put it.
class TWebViewModule
{
public:
    static TWebViewModule& Instance();
    // The web engine shares its drawing contexts with the application; since the engine is loaded after
    // the application object exists, that must be asked for before it is created.
    static void PrepareApplication();

    // The factory, or null when the module cannot be loaded (why is logged, once).
    WebViewFactory Factory();

private:
    TWebViewModule() = default;

    bool tried_ = false;
    WebViewFactory factory_ = nullptr;
};
