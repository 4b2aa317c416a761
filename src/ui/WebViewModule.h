#pragma once

#include "ui/WebView.h"

#include <QString>

// Loads the web view module once per process and hands out its factory. The module lives beside the
// launcher executable: an installed release, a player bundle and the launcher's copy in the game folder
// all have it there.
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
