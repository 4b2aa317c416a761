#include "accounts/LoginConnection.h"

#include "accounts/ClientSocket.h"
#include "accounts/MessageCoder.h"
#include "accounts/RecordingHost.h"
#include "common/LogCapture.h"
#include "common/ResidentMemory.h"
#include "deployment/DeploymentSettings.h"
#include "peers/LoginServerSimulator.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QtCore/qtestsupport_core.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <utility>

namespace {

// The simulator is built with this plain text, while Entry() enciphers a literal of its own; the
// two texts must stay equal, because the first test expects to find this one in the coder after
// connecting.
const std::string kTransportKey = "transport-key-A";
// Both sides share these handshake key texts, so that the tests run with any deployment.
const std::string kHandshakeKey1 = "test-handshake-key-1";
const std::string kHandshakeKey2 = "test-handshake-key-2";

// Gives each test a listening server and an idle connection. Members are destroyed in reverse
// order, so the connection goes before the host it reports to.
class LoginConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both ends get their keys before any connection exists, since the handshake runs as soon
        // as the client is connected.
        server.SetHandshakeKeys(kHandshakeKey1, kHandshakeKey2);
        connection.SetHandshakeKeyTexts(kHandshakeKey1, kHandshakeKey2);
        // Entry() reads the port from the server, so listening has to succeed first; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(server.Listen());
    }

    // Built anew on each call, so two calls describe the same server; a test that wants another
    // one changes the copy.
    TLoginServer Entry() const
    {
        TLoginServer entry;
        entry.DisplayName = QStringLiteral("本地测试(127.0.0.1)");
        // The list of servers carries the key in enciphered form, so the plain text passes through
        // the cipher here and the connection has to undo that.
        entry.Key = QByteArray::fromStdString(EncipherText(u"transport-key-A", deployment::kLongKeyText));
        entry.Address = QStringLiteral("127.0.0.1");
        entry.Port = server.Port();
        entry.ServerId = 12;
        entry.Index = 3;
        return entry;
    }

    // Connects and waits until the server has accepted the handshake answer.
    void ConnectAndHandshake()
    {
        ASSERT_TRUE(connection.ConnectToServer(Entry()));
        // Waits for both ends, because the server may count the answer before the client has
        // finished its own side. The count is for the server's whole life, so this helper suits
        // the first handshake of a test; a reconnect waits for 2 instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.HandshakesPassed() == 1 && !connection.HandshakePending(); }));
    }

    // Counts from the start of the test and accepts more than asked for. It gives false when the
    // wait times out, so callers assert on it before they read the replies.
    bool WaitForReplies(std::size_t count)
    {
        return QTest::qWaitFor([&] { return host.replies.size() >= count; });
    }

    TLoginServerSimulator server{kTransportKey};
    RecordingHost host;
    TLoginConnection connection{host};
};

TEST_F(LoginConnectionTest, ConnectsAnswersTheHandshakeAndEnablesTheButtons)
{
    ConnectAndHandshake();
    // Exactly two: a status repeated during connecting or the handshake would fail here, before
    // the entries are compared one by one.
    ASSERT_EQ(host.statuses.size(), 2U);
    EXPECT_EQ(host.statuses[0].kind, 2);
    EXPECT_EQ(host.statuses[0].text, QStringLiteral("正在连接服务器"));
    EXPECT_EQ(host.statuses[1].kind, 0);
    EXPECT_EQ(host.statuses[1].text, QStringLiteral("服务器状态良好"));
    // One switch in all: starting to connect does not touch the buttons, and success turns them on
    // once.
    EXPECT_EQ(host.buttons, std::vector<bool>{true});
    EXPECT_TRUE(connection.Connected());
    EXPECT_FALSE(connection.Connecting());
    EXPECT_EQ(server.HandshakesFailed(), 0);
    // The handshake answer was the first frame of the process.
    EXPECT_EQ(connection.LoginSeq(), 1);

    const TLoginServer& selected = connection.SelectedServer();
    EXPECT_EQ(selected.DisplayName, QStringLiteral("本地测试(127.0.0.1)"));
    EXPECT_EQ(selected.ServerId, 12);
    EXPECT_EQ(selected.Index, 3);
    // The key went in enciphered through Entry(); the coder shared by the process must now hold
    // the plain text.
    EXPECT_EQ(ProcessMessageCoder().KeyText(), kTransportKey);
}

TEST_F(LoginConnectionTest, WrongHandshakeKeysAreRefusedByTheServer)
{
    // Each pair spoils one key and keeps the other right, which shows that the server's check
    // depends on both.
    const std::pair<std::string, std::string> wrongPairs[] = {{"other-key-1", kHandshakeKey2},
                                                              {kHandshakeKey1, "other-key-2"}};
    for (const auto& [first, second] : wrongPairs) {
        // A new host, client and server for each round, so that counters and statuses start from
        // nothing and the == 1 below holds in the second round too.
        RecordingHost wrongHost;
        TLoginConnection client(wrongHost);
        client.SetHandshakeKeyTexts(kHandshakeKey1, kHandshakeKey2);
        TLoginServerSimulator wrongServer(kTransportKey);
        wrongServer.SetHandshakeKeys(first, second);
        ASSERT_TRUE(wrongServer.Listen());
        TLoginServer entry = Entry();
        // Entry() names the fixture's server, which has the right keys; without this line the
        // handshake would pass.
        entry.Port = wrongServer.Port();
        client.ConnectToServer(entry);
        // The refusal is counted at the server first, and the client learns of it through the
        // closed connection, hence two waits in this order.
        ASSERT_TRUE(QTest::qWaitFor([&] { return wrongServer.HandshakesFailed() == 1; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.Connected(); }));
        EXPECT_EQ(wrongServer.HandshakesPassed(), 0);
        EXPECT_EQ(wrongHost.LastStatus(), QStringLiteral("服务器连接断开"));
        EXPECT_EQ(wrongHost.LastKind(), 1);
        EXPECT_FALSE(wrongHost.ButtonsEnabled());
        // Losing the connection leaves the handshake open, so a later connection has to go through
        // it again.
        EXPECT_TRUE(client.HandshakePending());
    }
}

TEST(LoginHandshakeTest, TheDeploymentHandshakeKeysAnswerALoginServerOfTheDeployment)
{
    // Without both texts there is nothing to compare, so the test is reported as skipped and not
    // as passed.
    if (deployment::kHandshakeKeyText1.empty() || deployment::kHandshakeKeyText2.empty()) {
        GTEST_SKIP() << "this deployment has no handshake key texts";
    }
    // Both sides take the deployment's keys.
    TLoginServerSimulator server(kTransportKey);
    ASSERT_TRUE(server.Listen());
    RecordingHost host;
    TLoginConnection connection(host);
    TLoginServer entry;
    entry.Address = QStringLiteral("127.0.0.1");
    entry.Port = server.Port();
    connection.ConnectToServer(entry);
    // The sum reaches 1 on either outcome, so a refusal ends the wait at once and shows up in the
    // next check rather than as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HandshakesPassed() + server.HandshakesFailed() == 1; }));
    EXPECT_EQ(server.HandshakesPassed(), 1);
}

TEST(LoginHandshakeTest, WithoutHandshakeKeysTheChallengeIsNotAnswered)
{
    TLoginServerSimulator server(kTransportKey);
    server.SetHandshakeKeys(kHandshakeKey1, kHandshakeKey2);
    ASSERT_TRUE(server.Listen());
    RecordingHost host;
    TLoginConnection connection(host);
    connection.SetHandshakeKeyTexts("", "");
    TLoginServer entry;
    entry.Address = QStringLiteral("127.0.0.1");
    entry.Port = server.Port();
    // Capturing starts before the connection does, so the message about the unanswered challenge
    // cannot be missed.
    LogCapture log;
    connection.ConnectToServer(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection.Connected(); }));
    // An answer that never comes cannot be waited for, so the challenge gets a fixed time to
    // arrive and be passed over.
    QTest::qWait(100);
    EXPECT_TRUE(connection.HandshakePending());
    // Neither count moves: the server saw no answer at all, which differs from the wrong answers
    // above that it counts as failed.
    EXPECT_EQ(server.HandshakesPassed() + server.HandshakesFailed(), 0);
    // No frame was sent, so the sequence has not advanced; after an answered challenge it stands
    // at 1.
    EXPECT_EQ(connection.LoginSeq(), 0);
    EXPECT_TRUE(log.HasContaining("login server handshake not answered"));
}

TEST_F(LoginConnectionTest, AChallengeThatArrivesInPiecesIsStillAnswered)
{
    // Has to be set before connecting, because the challenge is part of the handshake that
    // ConnectAndHandshake waits for.
    server.SetSplitChallenge(true);
    ConnectAndHandshake();
    EXPECT_EQ(server.HandshakesFailed(), 0);
}

TEST_F(LoginConnectionTest, AccountRepliesGoToTheHostAndOtherMessagesAreIgnored)
{
    ConnectAndHandshake();
    // Idents 504 to 509 are the ones handed on; 503 and 510, sent around them, lie just outside.
    // The second number must come through unchanged, negative values included.
    const std::vector<std::pair<int, int>> replies = {{504, 0}, {505, -2}, {506, 1}, {507, 7}, {508, 0}, {509, -3}};
    server.SendMessage(503, 0);
    for (const auto& [ident, recog] : replies) {
        server.SendMessage(ident, recog, "body is not read");
    }
    server.SendMessage(510, 0);
    // Sent last as a marker: TCP keeps the order, so once this reply is in, 510 has been handled
    // as well and the comparison below can prove that it was ignored.
    server.SendMessage(504, 99);
    ASSERT_TRUE(WaitForReplies(replies.size() + 1));
    std::vector<std::pair<int, int>> expected = replies;
    expected.emplace_back(504, 99);
    EXPECT_EQ(host.replies, expected);
}

TEST_F(LoginConnectionTest, FramesAreTakenWhateverTheWritesLookLike)
{
    ConnectAndHandshake();
    const QByteArray first = server.MessageFrame(504, 1);
    const QByteArray second = server.MessageFrame(505, 2);
    // Skips the leading "#" and takes the 44 characters of the header, so that the test can build
    // frames of its own around a real header. One character less, as in left(43), is too short to
    // count as a message.
    const QByteArray header = server.MessageFrame(506, 3).mid(1, 44);

    // Garbage before a frame, then a "+" message and a 43-character message, both ignored.
    server.SendRaw("xyz" + first + "#+" + header + "!#" + header.left(43) + "!");
    // One reply from three frames: 504 counts, while the other two leave no trace in the host.
    ASSERT_TRUE(WaitForReplies(1));
    // A frame in two writes, the second glued to a whole frame.
    server.SendRaw(second.left(20));
    // Lets the first 20 bytes be read on their own; without the pause both writes could arrive in
    // one read and the split would not be tested.
    QTest::qWait(50);
    EXPECT_EQ(host.replies.size(), 1U);
    server.SendRaw(second.mid(20) + first);
    ASSERT_TRUE(WaitForReplies(3));
    // The second write completes 505 and brings another whole 504, so the replies grow from one to
    // three in the order sent.
    EXPECT_EQ(host.replies, (std::vector<std::pair<int, int>>{{504, 1}, {505, 2}, {504, 1}}));
    // Ignored frames must be taken off the buffer too, not just those that gave a reply.
    EXPECT_EQ(connection.ReceiveBufferSize(), 0);
}

TEST_F(LoginConnectionTest, EndlessDataWithoutAFrameEndIsDropped)
{
    ConnectAndHandshake();
    LogCapture log;
    // Without "#" the junk cannot swallow the frame that follows, however the reads fall.
    server.SendRaw(QByteArray(100 * 1024, 'x'));
    // Nothing visible happens when junk is read, so a fixed time is given for it to arrive and be
    // dropped.
    QTest::qWait(200);
    EXPECT_LE(connection.ReceiveBufferSize(), TLoginConnection::kMaxReceiveBuffer);
    // What arrives after the drop is framed normally.
    server.SendRaw(server.MessageFrame(508, 0));
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(host.replies.front(), std::make_pair(508, 0));
    EXPECT_TRUE(log.HasContaining("receive buffer dropped"));
}

// Floods the connection with what `chunk` makes for about `milliseconds`, as fast as the launcher takes it
// in; gives the largest receive buffer seen and the growth of the resident memory in KiB.
std::pair<qsizetype, long> Flood(TLoginServerSimulator& server, const TLoginConnection& connection,
                                 const std::function<QByteArray()>& chunk, int milliseconds)
{
    // Both ends live in this process, so the figure includes the simulator's memory; growth is
    // measured against this starting value.
    const long before = ResidentKiB();
    qsizetype largest = 0;
    long peak = before;
    QElapsedTimer clock;
    clock.start();
    // Ends early if the connection is lost, which the callers then report through their check of
    // Connected().
    while (clock.elapsed() < milliseconds && connection.Connected()) {
        // Holds the server's unsent data near 1 MiB plus one chunk. Without this limit its own
        // queue would grow with the flood and hide how much the connection keeps.
        if (server.PendingBytes() < 1024 * 1024) {
            server.SendRaw(chunk());
        }
        // Runs the sending and the reading for up to 5 ms a round; without it no data would move
        // and the loop would stall at the limit above.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sampled between rounds of events, so this is the largest size left after reading, not a
        // peak inside one read.
        largest = std::max(largest, connection.ReceiveBufferSize());
        peak = std::max(peak, ResidentKiB());
    }
    // What is still on its way arrives too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.PendingBytes() == 0; }, 5000));
    // An empty queue means that the bytes have left the server, not that the client has read them,
    // so the event loop gets a little longer.
    QTest::qWait(50);
    return {largest, peak - before};
}

TEST_F(LoginConnectionTest, AFloodWithoutFrameEndsStaysBoundedAndLaterFramesAreServed)
{
    ConnectAndHandshake();
    LogCapture log;
    // An endless frame: one "#", then never a "!".
    bool first = true;
    const auto [largest, growthKiB] = Flood(
        server, connection,
        [&] {
            QByteArray junk(64 * 1024, 'x');
            // Gives true for the first chunk alone and clears the flag in the same step, so a
            // single "#" opens the frame and all later chunks continue it.
            if (std::exchange(first, false)) {
                junk[0] = '#';
            }
            return junk;
        },
        1500);
    EXPECT_TRUE(connection.Connected());
    EXPECT_LE(largest, TLoginConnection::kMaxReceiveBuffer);
    // The limit is 64 MiB plus what the allocator may hold back, far above the receive buffer, so
    // it catches data piling up and not ordinary variation.
    EXPECT_LT(growthKiB, 64 * 1024 + kAllocatorHoldKiB) << "resident memory grew by " << growthKiB << " KiB";
    std::cerr << "flood without \"!\": resident memory grew by " << growthKiB << " KiB\n";
    // The first frame may close the endless one; the one after it is the server's own again.
    server.SendRaw(server.MessageFrame(504, 1) + server.MessageFrame(505, 2));
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(host.replies.back(), std::make_pair(505, 2));
    EXPECT_EQ(host.LastStatus(), QStringLiteral("服务器状态良好")) << "nothing for the player to see";
    EXPECT_TRUE(log.HasContaining("receive buffer dropped"));
}

TEST_F(LoginConnectionTest, AFloodOfGarbageFramesIsDroppedAndTheServersFramesStillCount)
{
    ConnectAndHandshake();
    // Frames of every length around a header, of alphabet characters and of any bytes but the marks.
    QRandomGenerator random(14);
    const auto garbage = [&] {
        QByteArray chunk;
        while (chunk.size() < 256 * 1024) {
            QByteArray frame(static_cast<qsizetype>(random.bounded(0, 90)), '\0');
            for (char& c : frame) {
                do {
                    c = static_cast<char>(random.bounded(1, 256));
                } while (c == '#' || c == '!');
            }
            chunk += '#' + frame + '!';
        }
        return chunk;
    };
    // Tiny frames by the hundred thousand: each is taken off without copying what follows it (were it copied,
    // the flood would take minutes and the test run out its time).
    const auto [largest, growthKiB] = Flood(server, connection, garbage, 1500);
    EXPECT_TRUE(connection.Connected());
    EXPECT_LE(largest, TLoginConnection::kMaxReceiveBuffer);
    EXPECT_LT(growthKiB, 64 * 1024 + kAllocatorHoldKiB) << "resident memory grew by " << growthKiB << " KiB";
    std::cerr << "flood of garbage frames: resident memory grew by " << growthKiB << " KiB\n";
    // Garbage that happens to decode as a reply may still be on its way when the flood's last chunk has gone:
    // the server's own reply must arrive among whatever follows.
    server.SendMessage(506, 7);
    const auto served = [this] {
        return std::find(host.replies.begin(), host.replies.end(), std::make_pair(506, 7)) != host.replies.end();
    };
    EXPECT_TRUE(QTest::qWaitFor(served, 10000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return connection.ReceiveBufferSize() == 0; }, 10000));
}

TEST_F(LoginConnectionTest, ServerClosingMidFrameDisconnects)
{
    ConnectAndHandshake();
    // 30 characters end inside the 44-character header, so the client holds the start of a frame
    // when the connection closes.
    server.SendRaw(server.MessageFrame(504, 0).left(30));
    server.CloseConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.Connected(); }));
    EXPECT_EQ(host.LastStatus(), QStringLiteral("服务器连接断开"));
    EXPECT_EQ(host.LastKind(), 1);
    EXPECT_FALSE(host.ButtonsEnabled());
    // The torn frame is not delivered as a reply, even though the end of the connection means no
    // more data will come.
    EXPECT_TRUE(host.replies.empty());
    EXPECT_TRUE(connection.HandshakePending());
    // Selected again, the same server is served from a clean start: the torn frame is gone.
    ASSERT_TRUE(connection.ConnectToServer(Entry()));
    // The server's count goes on across connections, so the second handshake makes it 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HandshakesPassed() == 2 && !connection.HandshakePending(); }));
    server.SendMessage(504, 0);
    ASSERT_TRUE(WaitForReplies(1));
    // Had the 30 old characters stayed in the buffer, this frame would have been joined to them
    // and might not have been read as 504.
    EXPECT_EQ(host.replies.front(), std::make_pair(504, 0));
}

using Statuses = std::vector<std::pair<int, std::string>>;

// The statuses shown from `from` on, as (kind, UTF-8 text), so that a failure prints them readably.
Statuses StatusesFrom(const RecordingHost& host, std::size_t from)
{
    Statuses statuses;
    // A start at or past the end gives an empty list, so "nothing new was shown" can be compared
    // in the same way.
    for (std::size_t i = from; i < host.statuses.size(); ++i) {
        statuses.emplace_back(host.statuses[i].kind, host.statuses[i].text.toStdString());
    }
    return statuses;
}

TEST_F(LoginConnectionTest, TheServerClosingAnEstablishedConnectionShowsTheDisconnectAlone)
{
    ConnectAndHandshake();
    // Remembers where the handshake's statuses end and clears its button switch, so that the exact
    // comparisons below see just what the close caused.
    const std::size_t before = host.statuses.size();
    host.buttons.clear();
    LogCapture log;
    server.CloseConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.Connected(); }));
    // Whatever the socket still reports after the disconnect would arrive now.
    QTest::qWait(100);
    EXPECT_EQ(StatusesFrom(host, before), (Statuses{{1, "服务器连接断开"}}));
    EXPECT_EQ(host.buttons, std::vector<bool>{false});
    // Qt reports a close by the other side as an error too, RemoteHostClosedError, but here it has
    // to end as a plain disconnect without an error entry in the log.
    EXPECT_FALSE(log.HasContaining("socket error"));
    EXPECT_FALSE(connection.Connecting());
    EXPECT_TRUE(connection.HandshakePending());
}

TEST_F(LoginConnectionTest, ClosingAnAttemptUnderWayShowsTheServerClosed)
{
    // The player picks the server and, before the connection is up, picks it again: the first attempt
    // ends while Connected is still false.
    ASSERT_TRUE(connection.ConnectToServer(Entry()));
    ASSERT_FALSE(connection.Connected());
    // Connecting is asynchronous and no events have run since the call, so the attempt is still
    // open; this confirms that the test really reaches that case.
    ASSERT_NE(connection.Socket().Socket().state(), QAbstractSocket::ConnectedState);
    // Ends the first attempt before starting its own. As that attempt was never connected, it
    // closes with the "server closed" status and not with the disconnect one.
    ASSERT_TRUE(connection.ConnectToServer(Entry()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HandshakesPassed() == 1 && !connection.HandshakePending(); }));
    EXPECT_EQ(StatusesFrom(host, 0),
              (Statuses{{2, "正在连接服务器"}, {1, "服务器已关闭"}, {2, "正在连接服务器"}, {0, "服务器状态良好"}}));
    // The abandoned attempt turns the buttons off, and the completed handshake turns them on.
    EXPECT_EQ(host.buttons, (std::vector<bool>{false, true}));

    // The controller closing the attempt (the launcher closes) shows the same, once.
    RecordingHost closingHost;
    TLoginConnection closing(closingHost);
    ASSERT_TRUE(closing.ConnectToServer(Entry()));
    ASSERT_FALSE(closing.Connected());
    closing.Socket().Close();
    // Gives a late event of the socket time to arrive; a second closing status would make the
    // exact comparison below fail.
    QTest::qWait(100);
    EXPECT_EQ(StatusesFrom(closingHost, 0), (Statuses{{2, "正在连接服务器"}, {1, "服务器已关闭"}}));
    EXPECT_FALSE(closing.Connecting());
    EXPECT_FALSE(closingHost.ButtonsEnabled());
}

TEST_F(LoginConnectionTest, StoppingTheServerShowsTheDisconnect)
{
    ConnectAndHandshake();
    server.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.Connected(); }));
    EXPECT_EQ(host.LastStatus(), QStringLiteral("服务器连接断开"));
    EXPECT_FALSE(host.ButtonsEnabled());
    // Without a connection the frame is refused through the return value, not queued for a later
    // one.
    EXPECT_FALSE(connection.SendFrame("late"));
}

TEST_F(LoginConnectionTest, SelectingTheSameServerAgainReconnects)
{
    ConnectAndHandshake();
    ASSERT_TRUE(connection.ConnectToServer(Entry()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HandshakesPassed() == 2 && connection.Connected(); }));
    std::vector<QString> texts;
    for (const auto& status : host.statuses) {
        texts.push_back(status.text);
    }
    // The old connection was established, so selecting again shows its disconnect between the two
    // rounds, unlike the attempt broken off above.
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("正在连接服务器"), QStringLiteral("服务器状态良好"),
                                           QStringLiteral("服务器连接断开"), QStringLiteral("正在连接服务器"),
                                           QStringLiteral("服务器状态良好")}));
}

TEST_F(LoginConnectionTest, AnEntryWithoutAddressOrPortConnectsNothing)
{
    TLoginServer noAddress = Entry();
    noAddress.Address.clear();
    TLoginServer noPort = Entry();
    noPort.Port = 0;
    for (const TLoginServer& entry : {noAddress, noPort}) {
        // Refused at once with the request to choose a server, before any attempt begins.
        EXPECT_FALSE(connection.ConnectToServer(entry));
        EXPECT_EQ(host.LastStatus(), QStringLiteral("请选择服务器..."));
        EXPECT_EQ(host.LastKind(), 2);
        EXPECT_FALSE(connection.Connecting());
    }
    // A connection made by mistake would need events to reach the server, so these run before the
    // count is checked.
    QTest::qWait(50);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(LoginConnectionTest, FramesCarryTheSequenceDigitCycle)
{
    ConnectAndHandshake();
    // Ten is the smallest number that shows the wrap: nine requests use up the digits 1 to 9 and
    // the tenth starts again at 1, not at 0.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(
            connection.RequestChangePassword(QStringLiteral("acct"), QStringLiteral("old"), QStringLiteral("new")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 10; }));
    std::vector<int> digits;
    for (const auto& request : server.Requests()) {
        digits.push_back(request.sequence);
    }
    // The handshake answer carried 0; the eleventh frame of the process carries 1 again.
    EXPECT_EQ(digits, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1}));
}

// The fields of a request in the deployment's layout order.
QStringList InLayout(std::string_view layout, const std::map<std::string, QString>& values)
{
    QStringList fields;
    for (const QString& name :
         QString::fromUtf8(layout.data(), static_cast<qsizetype>(layout.size())).split(QLatin1Char(','))) {
        // Takes the values in the order of the layout's names: "b,a" with a=1 and b=2 gives 2, 1.
        // A name without a value here makes at() throw, which fails the test; values the layout
        // does not name are left out.
        fields.push_back(values.at(name.toStdString()));
    }
    return fields;
}

TEST_F(LoginConnectionTest, AccountRequestsTravelAsHeaderAndCodedFields)
{
    ConnectAndHandshake();
    // Values with the separator, frame marks and Chinese text arrive unchanged.
    const QString sep = QString::fromLatin1(deployment::kAccountFieldSeparator.data(), 1);
    // The blanks around "acct" count as part of the value, so trimming on the way would fail the
    // comparison below.
    ASSERT_TRUE(connection.RequestChangePassword(QStringLiteral(" acct "), QStringLiteral("o#d!") + sep,
                                                 QStringLiteral("新密码=")));
    // All seven values differ, so two exchanged arguments, such as an answer and its question,
    // cannot go unnoticed.
    ASSERT_TRUE(connection.RequestGetBackPassword(
        QStringLiteral("acct"), QStringLiteral("pw"), QStringLiteral("1990-01-02"), QStringLiteral("答二"),
        QStringLiteral("问二"), QStringLiteral("答一"), QStringLiteral("问一")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 2; }));

    const auto& change = server.Requests()[0];
    EXPECT_EQ(change.ident, deployment::kChangePasswordIdent);
    // The expected order comes from the deployment's layout, not from the order of the arguments,
    // so the test holds for any layout made of these three names.
    EXPECT_EQ(change.fields, InLayout(deployment::kChangePasswordFields, {{"account", QStringLiteral(" acct ")},
                                                                          {"oldpassword", QStringLiteral("o#d!") + sep},
                                                                          {"newpassword", QStringLiteral("新密码=")}}));
    const auto& recover = server.Requests()[1];
    EXPECT_EQ(recover.ident, deployment::kGetBackPasswordIdent);
    EXPECT_EQ(recover.fields, InLayout(deployment::kGetBackPasswordFields, {{"account", QStringLiteral("acct")},
                                                                            {"newpassword", QStringLiteral("pw")},
                                                                            {"birthday", QStringLiteral("1990-01-02")},
                                                                            {"answer2", QStringLiteral("答二")},
                                                                            {"question2", QStringLiteral("问二")},
                                                                            {"answer1", QStringLiteral("答一")},
                                                                            {"question1", QStringLiteral("问一")}}));
}

TEST_F(LoginConnectionTest, ErrorCodesBecomeStatuses)
{
    struct TCase
    {
        int code;
        const char16_t* status; // nullptr: no status
    };
    // 10060 and 10061 read as "cannot connect", 10053, 10054 and 11001 as a broken connection, and
    // 10038 shows nothing.
    const TCase cases[] = {
        {10038, nullptr},           {10060, u"无法连接服务器"}, {10061, u"无法连接服务器"},
        {10053, u"服务器连接异常"}, {10054, u"服务器连接异常"}, {11001, u"服务器连接异常"},
    };
    for (const TCase& c : cases) {
        host.statuses.clear();
        host.buttons.clear();
        // Raises the socket's signal directly, so each code can be tested without producing the
        // failure on a network.
        emit connection.Socket().Error(c.code);
        if (c.status == nullptr) {
            EXPECT_TRUE(host.statuses.empty()) << c.code;
        } else {
            ASSERT_EQ(host.statuses.size(), 1U) << c.code;
            EXPECT_EQ(host.statuses[0].text, QString::fromUtf16(c.status)) << c.code;
            EXPECT_EQ(host.statuses[0].kind, 1) << c.code;
        }
        // The buttons go off for every code in the table, even for 10038, which shows no status.
        EXPECT_EQ(host.buttons, std::vector<bool>{false}) << c.code;
        EXPECT_FALSE(connection.Connecting()) << c.code;
    }
}

TEST(SocketErrorTest, QtErrorsMapToTheirCodes)
{
    // These numbers choose the status that the player sees: a refused connection becomes 10061,
    // which the table above turns into "无法连接服务器".
    EXPECT_EQ(socketerror::FromSocketError(QAbstractSocket::ConnectionRefusedError), 10061);
    EXPECT_EQ(socketerror::FromSocketError(QAbstractSocket::SocketTimeoutError), 10060);
    EXPECT_EQ(socketerror::FromSocketError(QAbstractSocket::RemoteHostClosedError), 10053);
    EXPECT_EQ(socketerror::FromSocketError(QAbstractSocket::OperationError), 10038);
    EXPECT_EQ(socketerror::FromSocketError(QAbstractSocket::HostNotFoundError), 11001);
}

TEST(LoginConnectionErrorTest, ARefusedConnectionCannotConnect)
{
    quint16 port = 0;
    {
        // Borrows a free port from the system and gives it up at the end of the block, so that
        // nothing listens there and the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    RecordingHost host;
    TLoginConnection connection(host);
    TLoginServer entry;
    entry.Address = QStringLiteral("127.0.0.1");
    entry.Port = port;
    connection.ConnectToServer(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.Connecting(); }));
    EXPECT_EQ(host.LastStatus(), QStringLiteral("无法连接服务器"));
    EXPECT_EQ(host.LastKind(), 1);
    EXPECT_FALSE(host.ButtonsEnabled());
}

TEST(LoginConnectionErrorTest, AnUnansweredConnectionAttemptTimesOut)
{
    // A listening socket whose accept queue is full drops further connection requests unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the initialiser, so the system picks a free one; getsockname below
    // reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    QTcpSocket fillers[2];
    // Nobody accepts these connections, so they stay in the queue. A filler that finds it full
    // never connects, hence the 200 ms limit and the ignored result.
    for (QTcpSocket& filler : fillers) {
        filler.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
        (void)filler.waitForConnected(200);
    }

    RecordingHost host;
    TLoginConnection connection(host);
    // Set before connecting and far below the 5 seconds waited for, so it is the connection's own
    // timeout that ends the attempt.
    connection.Socket().SetConnectTimeout(300);
    TLoginServer entry;
    entry.Address = QStringLiteral("127.0.0.1");
    entry.Port = ntohs(address.sin_port);
    connection.ConnectToServer(entry);
    // Kept in a variable so that the listener is closed before an assertion can leave the test.
    const bool ended = QTest::qWaitFor([&] { return !connection.Connecting(); }, 5000);
    ::close(listener);
    ASSERT_TRUE(ended);
    EXPECT_EQ(host.LastStatus(), QStringLiteral("无法连接服务器"));
    EXPECT_FALSE(connection.Connected());
}

} // namespace
