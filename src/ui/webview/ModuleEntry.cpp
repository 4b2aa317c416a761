#include "ui/webview/WebEngineView.h"

extern "C" Q_DECL_EXPORT IWebView* LauncherCreateWebView(QWidget* parent)
{
    return new TWebEngineView(parent);
}

// The launcher looks the function up by name: its type must stay the one the launcher calls.
[[maybe_unused]] static constexpr WebViewFactory kExportedFactory = &LauncherCreateWebView;
