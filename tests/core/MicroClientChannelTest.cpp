/*
 * Starts a channel on a local port, joins one fake client to it and follows two reports to the
 * notices that client receives. The mini log path is state outside the channel, so it points into
 * the temporary folder first and is reset after the inner block has destroyed client and channel.
 */
#include "core/MicroClientChannel.h"

#include "common/EventWait.h"
#include "common/TestPaths.h"
#include "deployment/DeploymentSettings.h"
#include "directory/ServerInfo.h"
#include "game/MiniClientLog.h"
#include "peers/FakeMicroClient.h"

#include <gtest/gtest.h>

namespace {

TEST(MicroClientChannel, ListensOnceAndHandsTheAntiCheatReportsOnAsTheirCodes)
{
    testpaths::TempDir temp;
    SetMiniLogPath(QString::fromStdString((temp.Path() / "MiniClientLog.txt").string()));
    {
        TServerInfo serverInfo;
        TMicroClientChannel channel(serverInfo, [] { return QString(); });
        EXPECT_FALSE(channel.IsListening());
        EXPECT_EQ(channel.Port(), 0);
        ASSERT_TRUE(channel.StartListening());
        const int port = channel.Port();
        EXPECT_GE(port, 10000);
        // A second start succeeds without opening another port.
        ASSERT_TRUE(channel.StartListening());
        EXPECT_EQ(channel.Port(), port);

        TFakeMicroClient client;
        ASSERT_TRUE(client.Connect(static_cast<quint16>(port)));
        // Both reports need a counted client to go to, so the test waits for it first.
        ASSERT_TRUE(WaitFor([&] { return channel.ConnectedClientCount() == 1; }, std::chrono::seconds(5)));
        channel.ForwardAntiCheatReport(0);
        channel.ForwardAntiCheatReport(1);
        ASSERT_TRUE(WaitFor([&] { return client.Notices().size() == 2; }, std::chrono::seconds(5)));
        EXPECT_EQ(client.Notices()[0].code, deployment::kMiniSpeedReportCode);
        EXPECT_EQ(client.Notices()[1].code, deployment::kMiniCheatReportCode);
        EXPECT_TRUE(client.Notices()[1].text.isEmpty());
    }
    SetMiniLogPath({});
}

} // namespace
