/*
 * Checks which addresses count as web addresses and which redirects may be followed. Both tests
 * run a table of plain text through QUrl and need no network.
 */
#include "net/WebAddress.h"

#include "net/HttpCall.h"

#include <gtest/gtest.h>

namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHost)
{
    const struct
    {
        const char* address;
        bool web;
    } cases[] = {
        {"http://home.test/a?b=1", true},
        {"HTTPS://Pay.Test/", true},
        {"http://127.0.0.1:8080/list.json", true},
        {"http://官网.测试/充值 页面", true},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"ftp://files.test/", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.test", false},
        {"/usr/bin/xterm", false},
        {"calc.exe", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWebAddress(QUrl(QString::fromUtf8(c.address))), c.web) << c.address;
    }
}

// Moving up from http to https is allowed, moving down is not, even on the same host.
TEST(WebAddressTest, RedirectsStayOnWebAddressesAndNeverLeaveHttps)
{
    const struct
    {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"http://a.test/", "http://b.test/x", true},   {"http://a.test/", "https://b.test/x", true},
        {"https://a.test/", "https://b.test/x", true}, {"https://a.test/", "http://b.test/x", false},
        {"HTTPS://a.test/", "Http://a.test/x", false}, {"http://a.test/", "file:///etc/passwd", false},
        {"https://a.test/", "ftp://a.test/x", false},  {"http://a.test/", "data:text/plain,hi", false},
    };
    for (const auto& c : cases) {
        // An empty text means the redirect is allowed; otherwise it holds the reason.
        const QString refusal = RedirectRefusal(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to)));
        EXPECT_EQ(refusal.isEmpty(), c.allowed) << c.from << " -> " << c.to << ": " << refusal.toStdString();
    }
}

} // namespace
