/*
 * Checks what the browser control's page refuses: new windows, script dialogs, file choices and
 * addresses outside a short list of schemes. The probe class makes the protected virtual functions
 * callable, so the tests get the answers directly without loading a page. A refused navigation
 * also goes to a handler, through which the control learns of it.
 */
#include "ui/webview/WebEngineView.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Reaches the page's protected answers.
class ProbePage : public TuWebPage
{
public:
    using TuWebPage::acceptNavigationRequest;
    using TuWebPage::chooseFiles;
    using TuWebPage::createWindow;
    using TuWebPage::javaScriptConfirm;
    using TuWebPage::javaScriptPrompt;
    using TuWebPage::TuWebPage;
};

TEST(TuWebBrowser, PageOpensNoWindowsNoDialogsAndOnlyWebAddresses)
{
    ProbePage page;
    // Null tells the engine that no window is provided, so the request for one comes to nothing.
    EXPECT_EQ(page.createWindow(QWebEnginePage::WebBrowserWindow), nullptr);
    EXPECT_EQ(page.createWindow(QWebEnginePage::WebDialog), nullptr);
    EXPECT_FALSE(page.javaScriptConfirm(QUrl(), QStringLiteral("sure?")));
    // Filled in beforehand to show that a refused prompt leaves the caller's text alone, even
    // though a default of x was offered.
    QString answer = QStringLiteral("unchanged");
    EXPECT_FALSE(page.javaScriptPrompt(QUrl(), QStringLiteral("name?"), QStringLiteral("x"), &answer));
    EXPECT_EQ(answer, QStringLiteral("unchanged"));
    EXPECT_TRUE(page.chooseFiles(QWebEnginePage::FileSelectOpen, {}, {}).isEmpty());

    struct Case
    {
        const char* url;
        bool allowed;
    };
    // Local files and about:blank are allowed besides http and https. Schemes that run script,
    // carry their content in the address or start another program are refused.
    const Case cases[] = {
        {"http://example.test/", true},         {"https://example.test/a?b", true},
        {"file:///tmp/notice.html", true},      {"about:blank", true},
        {"javascript:alert(1)", false},         {"ftp://example.test/", false},
        {"mailto:someone@example.test", false}, {"ms-settings:display", false},
        {"data:text/html,hi", false},
    };
    for (const auto& c : cases) {
        QUrl url(QString::fromLatin1(c.url));
        // The free function and the page have to agree on each address, so both are asked.
        EXPECT_EQ(IsAllowedWebScheme(url), c.allowed) << c.url;
        EXPECT_EQ(page.acceptNavigationRequest(url, QWebEnginePage::NavigationTypeLinkClicked, true), c.allowed)
            << c.url;
    }
}

TEST(TuWebBrowser, RefusedNavigationsAreReportedToTheControl)
{
    ProbePage page;
    QList<QUrl> refused;
    // The handler writes into a local list, so refused has to outlive the navigation requests made
    // below.
    page.SetRefusalHandler([&refused](const QUrl& url) { refused.append(url); });
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl(QStringLiteral("javascript:alert(1)")),
                                              QWebEnginePage::NavigationTypeTyped, true));
    EXPECT_TRUE(
        page.acceptNavigationRequest(QUrl(QStringLiteral("about:blank")), QWebEnginePage::NavigationTypeTyped, true));
    // Two requests and one entry: the allowed about:blank is not reported.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().scheme(), QStringLiteral("javascript"));
}

} // namespace
