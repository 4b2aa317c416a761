#include "core/WebPages.h"

#include "core/MainView.h"
#include "core/ViewLink.h"
#include "net/DateTimeText.h"
#include "net/QtDebugLog.h"
#include "net/WebAddress.h"

#include <QUrl>

void TWebPages::ShowHomePage()
{
    DebugLogText(QStringLiteral("开始载入游戏官网 ") + DateTimeText());
    IMainView* view = view_.View();
    if (view == nullptr) {
        return;
    }
    for (int i = 0; i < view->WebPageCount(); ++i) {
        view->PrepareWebPage(i);
        if (!homePage_.isEmpty()) {
            view->NavigateWebPage(i, homePage_);
        }
    }
    for (int i = 0; i < view->UrlButtonCount(); ++i) {
        view->EnableUrlButton(i, !view->UrlButtonAddress(i).isEmpty());
    }
}

void TWebPages::OpenURL(const QString& address)
{
    DebugLogText(QStringLiteral("OpenURL ") + address);
    // An empty address (a URL button without one) has nothing to show.
    if (address.isEmpty()) {
        return;
    }
    IMainView* view = view_.View();
    if (view != nullptr && view->WebPageCount() > 0) {
        view->NavigateWebPage(view->WebPageCount() - 1, address);
    }
    // Only web addresses go to the system: a skin must not be able to start a local program or open a file.
    const QUrl url(address.trimmed());
    if (!IsWebAddress(url)) {
        DebugLogText(QStringLiteral("OpenURL 只打开 http/https 地址: ") + address);
        return;
    }
    if (view != nullptr) {
        view->OpenInBrowser(url);
    }
}
