/*
 * Tests the listening side of the sockets with real loopback clients: connections are announced by
 * signals, listed by index, read and written, and dropped from the list when either side closes.
 * Everything arrives through the event loop, so each step is waited for before its result is
 * checked.
 */
#include "accounts/ServerSocket.h"

#include <QTcpSocket>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace {

TEST(ServerSocketTest, ReportsConnectionsTheirDataAndTheirEnd)
{
    TuServerSocket server;
    server.SetAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(server.Open());
    ASSERT_TRUE(server.Active());

    std::vector<TuServerClientSocket*> connected;
    QByteArray received;
    int disconnects = 0;
    // The handlers are attached before any client connects, so no signal is missed.
    QObject::connect(&server, &TuServerSocket::ClientConnect,
                     [&](TuServerClientSocket* client) { connected.push_back(client); });
    QObject::connect(&server, &TuServerSocket::ClientRead,
                     [&](TuServerClientSocket* client) { received += client->ReceiveText(); });
    QObject::connect(&server, &TuServerSocket::ClientDisconnect, [&](TuServerClientSocket*) { ++disconnects; });

    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ActiveConnections() == 2; }));
    ASSERT_EQ(connected.size(), 2U);
    // With two connections the valid indexes are 0 and 1; one past the end and a negative one give
    // nullptr.
    EXPECT_EQ(server.Connections(0), connected[0]);
    EXPECT_EQ(server.Connections(2), nullptr);
    EXPECT_EQ(server.Connections(-1), nullptr);

    // Fresh per-connection fields.
    const TuServerClientSocket& client = *connected[0];
    EXPECT_EQ(client.Ident, -1);
    EXPECT_GT(client.CreateTick, 0);
    EXPECT_EQ(client.Flag, 0);
    EXPECT_EQ(client.Flag2, 0);
    EXPECT_EQ(client.Counter, 0);
    for (const QByteArray& text : client.Texts) {
        EXPECT_TRUE(text.isEmpty());
    }

    first.write("#abc!");
    // TCP may deliver the text in pieces, so the handler appends and the wait compares the
    // collected whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received == "#abc!"; }));
    // Pairs the second accepted connection with the second client, which relies on connections
    // being accepted in the order they were started.
    ASSERT_TRUE(connected[1]->SendText("hello"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.bytesAvailable() >= 5; }));
    EXPECT_EQ(second.readAll(), QByteArray("hello"));

    first.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ActiveConnections() == 1; }));
    // The client left on its own, and this was reported exactly once.
    EXPECT_EQ(disconnects, 1);
    server.Close();
    // Closing the server also ends the connection that was still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ActiveConnections() == 0; }));
    EXPECT_FALSE(server.Active());
}

TEST(ServerSocketTest, IsPortInUseOnlyForAPortThatIsTaken)
{
    TuServerSocket server;
    ASSERT_TRUE(server.Open());
    // The port has to be read while the server is open, since it is checked again after closing.
    const int taken = server.Port();
    EXPECT_TRUE(IsPortInUse(taken));
    server.Close();
    EXPECT_FALSE(IsPortInUse(taken));
}

} // namespace
