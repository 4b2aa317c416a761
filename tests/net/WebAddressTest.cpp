#include "net/WebAddress.h"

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

} // namespace
