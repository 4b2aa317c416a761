#include "core/HostNames.h"

#include "common/LogCapture.h"
#include "common/PrivateNetwork.h"

#include <gtest/gtest.h>

TEST(HostNames, IsIPv4AddressFindsADottedAddressAnywhereInTheText)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192.168.1.1", true},
        {"server 10.0.0.7:7000", true}, // the test is not anchored
        {"x1.2.3.4y", true},
        {"1.2.3.4.5", true},
        {"256.1.1.1", true},     // "56.1.1.1" lies inside
        {"1.2.3.256", true},     // "1.2.3.25"
        {"1.2.3.004", true},     // "1.2.3.0"
        {"01.02.03.004", false}, // an inner part with a leading zero is no number of an address
        {"1.2.03.4", false},
        {"999.999.999.999", false},
        {"1.2.3", false},
        {"1.2.3.", false},
        {"a.b.c.d", false},
        {"login.example.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIPv4Address(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(HostNames, ResolveHostGivesTheLoopbackAddressOfLocalhost)
{
    EXPECT_EQ(ResolveHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ResolveHost(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ResolveHost(QString()), QString());
}

TEST(HostNames, GetHostIPLogsTheNameAndTheAddress)
{
    LogCapture log;
    EXPECT_EQ(GetHostIP(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(log.HasInOrder({"GetHostIP-1 localhost", "GetHostIP-2 127.0.0.1"}));
}

// The resolver would ask the name server about this name, so the lookup runs where it cannot leave
// the machine.
TEST(HostNames, AnUnresolvableNameGivesTheEmptyText)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    EXPECT_EQ(ResolveHost(QStringLiteral("no-such-login-server.invalid")), QString());
    LogCapture log;
    EXPECT_EQ(GetHostIP(QStringLiteral("no-such-login-server.invalid")), QString());
    EXPECT_TRUE(log.HasInOrder({"GetHostIP-1 no-such-login-server.invalid", "GetHostIP-2 "}));
}
