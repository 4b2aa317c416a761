/*
 * Keeps the connection to the selected login server and translates its socket events into status
 * texts, button states and account replies for the host. ConnectToServer resets the state and
 * opens the socket; the first frame received is then the challenge, which AnswerHandshake must
 * answer before TakeFrames passes later frames to HandleServerMessage. Received bytes collect in
 * buffer_ until a "!" completes a frame. Outgoing account requests are built as payloads and
 * wrapped by SendFrame, which returns false without a connection.
 */
#include "accounts/LoginConnection.h"

#include "accounts/AccountRequest.h"
#include "accounts/LoginHost.h"
#include "accounts/MessageCoder.h"
#include "deployment/DeploymentSettings.h"
#include "net/TakeFrame.h"
#include "platform/DebugLog.h"
#include "support/Digests.h"
#include "support/EDcode.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <exception>
#include <string>

namespace {

constexpr int kFirstAccountReply = 504;
constexpr int kLastAccountReply = 509;

// Borrows the bytes without copying, so the array must outlive the view.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The handshake key texts are stored enciphered; an empty setting gives an empty key, which the cipher
// refuses, so an unconfigured build fails the handshake instead of answering with a guessable key.
std::string HandshakeKeyText(std::string_view stored)
{
    return Utf16ToUtf8(DecipherTextLongKey(stored));
}

} // namespace

TLoginConnection::TLoginConnection(IuLoginHost& host, QObject* parent) : QObject(parent), host_(host)
{
    connect(&socket_, &TuClientSocket::Connected, this, &TLoginConnection::OnConnected);
    connect(&socket_, &TuClientSocket::Disconnected, this, &TLoginConnection::OnDisconnected);
    connect(&socket_, &TuClientSocket::Error, this, &TLoginConnection::OnError);
    connect(&socket_, &TuClientSocket::Read, this, &TLoginConnection::OnRead);
}

bool TLoginConnection::ConnectToServer(const TLoginServer& server)
{
    if (server.Address.isEmpty() || server.Port <= 0) {
        host_.PrintStatus(TStatusLevel::Notice, QStringLiteral("请选择服务器..."));
        return false;
    }
    // Closing a live connection or an attempt under way reports its end before the new attempt starts.
    socket_.Close();
    // The flags are set only after Close, because its Disconnected signal runs OnDisconnected,
    // which would clear connecting_ again.
    selected_ = server;
    SetKeyFromServerKey(View(server.Key));
    connecting_ = true;
    connected_ = false;
    // Each new connection begins with a challenge, so the next complete frame must go to
    // AnswerHandshake.
    handshakePending_ = true;
    // What the previous server left unframed must not be glued to the new server's first message.
    buffer_.clear();
    socket_.SetAddress(server.Address);
    socket_.SetPort(server.Port);
    host_.PrintStatus(TStatusLevel::Notice, QStringLiteral("正在连接服务器"));
    socket_.Open();
    return true;
}

// The pair is read when a challenge is answered, so it applies from the next challenge on and
// stays across reconnects.
void TLoginConnection::SetHandshakeKeyTexts(std::string key1, std::string key2)
{
    handshakeKeys_.emplace(std::move(key1), std::move(key2));
}

bool TLoginConnection::SendFrame(const QByteArray& payload)
{
    if (!socket_.Active()) {
        return false;
    }
    const QByteArray frame = '#' + QByteArray::number(loginSeq_) + payload + '!';
    // After 9 the sum 10 exceeds the limit and the digit returns to 1, so 0 marks only the first
    // frame of this object. Reconnecting does not reset it, and a refused write still uses up a
    // digit.
    loginSeq_ = loginSeq_ + 1 > 9 ? 1 : loginSeq_ + 1;
    return socket_.SendText(frame);
}

bool TLoginConnection::RequestChangePassword(const QString& account, const QString& oldPassword,
                                             const QString& newPassword)
{
    // Fields not assigned here stay empty; the deployment's layout decides which are sent and in
    // what order.
    TAccountRequestFields fields;
    fields.account = account;
    fields.oldPassword = oldPassword;
    fields.newPassword = newPassword;
    return SendFrame(ChangePasswordPayload(fields, ProcessMessageCoder()));
}

bool TLoginConnection::RequestGetBackPassword(const QString& account, const QString& newPassword,
                                              const QString& birthday, const QString& answer2, const QString& question2,
                                              const QString& answer1, const QString& question1)
{
    // Assigned by name because the parameters are all strings in an order unlike the struct's
    // (answer2 comes before question2 and answer1). The compiler would not notice two swapped
    // arguments.
    TAccountRequestFields fields;
    fields.account = account;
    fields.newPassword = newPassword;
    fields.birthday = birthday;
    fields.answer2 = answer2;
    fields.question2 = question2;
    fields.answer1 = answer1;
    fields.question1 = question1;
    return SendFrame(GetBackPasswordPayload(fields, ProcessMessageCoder()));
}

void TLoginConnection::OnConnected()
{
    connected_ = true;
    connecting_ = false;
    host_.PrintStatus(TStatusLevel::Normal, QStringLiteral("服务器状态良好"));
    host_.EnableActionButtons(true);
}

void TLoginConnection::OnDisconnected()
{
    // Read before the flag is cleared below: true means an established connection was lost, false
    // that an attempt was closed before it succeeded.
    host_.PrintStatus(TStatusLevel::Error,
                      connected_ ? QStringLiteral("服务器连接断开") : QStringLiteral("服务器已关闭"));
    connected_ = false;
    connecting_ = false;
    handshakePending_ = true;
    host_.EnableActionButtons(false);
}

void TLoginConnection::OnError(int code)
{
    DebugLog("login server socket error " + std::to_string(code));
    connecting_ = false;
    // Only a time-out and a refusal get the "cannot connect" text. Code 10038 prints no status,
    // but the buttons are disabled for every code.
    if (code == socketerror::kTimedOut || code == socketerror::kConnRefused) {
        host_.PrintStatus(TStatusLevel::Error, QStringLiteral("无法连接服务器"));
    } else if (code != socketerror::kNotASocket) {
        host_.PrintStatus(TStatusLevel::Error, QStringLiteral("服务器连接异常"));
    }
    host_.EnableActionButtons(false);
}

// One read may hold the challenge together with later messages. Once the answer clears
// handshakePending_, the rest is framed in the same call; if answering fails, the rest waits for
// the next read.
void TLoginConnection::OnRead()
{
    buffer_ += socket_.ReceiveText();
    if (handshakePending_) {
        // The challenge is one frame; TCP may hand it over in pieces, so wait for its "!".
        const qsizetype bang = buffer_.indexOf('!');
        if (bang >= 0) {
            const QByteArray challengeFrame = buffer_.left(bang + 1);
            buffer_.remove(0, bang + 1);
            AnswerHandshake(challengeFrame);
        }
    }
    if (!handshakePending_) {
        TakeFrames();
    }
    // Checked after framing, so only bytes that no complete frame has claimed count towards the
    // limit of 65536.
    if (buffer_.size() > kMaxReceiveBuffer) {
        DebugLog("login server sent " + std::to_string(buffer_.size()) +
                 " characters without a complete frame; receive buffer dropped");
        buffer_.clear();
    }
}

// Decodes the challenge, deciphers it with key1, takes the MD5 of its MD5 text, enciphers that
// with key2 and sends it coded in a normal frame. An exception on the way leaves handshakePending_
// set.
void TLoginConnection::AnswerHandshake(const QByteArray& challengeFrame)
{
    try {
        // Without its frame marks.
        const QByteArray coded = challengeFrame.mid(1, challengeFrame.size() - 2);
        const std::string enciphered = DecodeText(View(coded));
        const std::string key1 =
            handshakeKeys_ ? handshakeKeys_->first : HandshakeKeyText(deployment::kHandshakeKeyText1);
        const std::string key2 =
            handshakeKeys_ ? handshakeKeys_->second : HandshakeKeyText(deployment::kHandshakeKeyText2);
        const std::string challenge = Utf16ToUtf8(DecipherText(enciphered, key1));
        const std::string digest = MD5OfText(MD5OfText(challenge));
        const std::string response = EncodeText(EncipherText(Utf8ToUtf16(digest), key2));
        SendFrame(QByteArray::fromStdString(response));
        handshakePending_ = false;
    } catch (const std::exception& error) {
        // The next frame is taken as the challenge again.
        DebugLog(std::string("login server handshake not answered: ") + error.what());
    }
}

// TakeFrame splits off one frame at a time and buffer_ keeps the rest. An incomplete message stays
// there until a later read brings its "!".
void TLoginConnection::TakeFrames()
{
    while (buffer_.size() >= 2 && buffer_.contains('!')) {
        TFrameSplit split = TakeFrame(buffer_);
        buffer_ = std::move(split.rest);
        if (!split.frame.isEmpty()) {
            HandleServerMessage(split.frame);
        } else if (!buffer_.contains('!')) {
            break;
        }
    }
}

void TLoginConnection::HandleServerMessage(const QByteArray& message)
{
    // Messages starting with "+" are ignored. The length check ensures a complete header text,
    // which the byte accesses below rely on.
    if (message.startsWith('+') || message.size() < static_cast<qsizetype>(TMessageCoder::kHeaderTextLength)) {
        return;
    }
    const std::vector<std::uint8_t> header = DecodeMessageHeader(View(message));
    // Low byte first, as in outgoing requests: 0xF8, 0x01 gives 0x01F8, which is 504.
    const int ident = header[0] | (header[1] << 8);
    // Combined as unsigned, so shifting the top byte cannot overflow a signed int; the final cast
    // restores negative values, four 0xFF bytes giving -1.
    const auto recog = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(header[4]) | (static_cast<std::uint32_t>(header[5]) << 8) |
        (static_cast<std::uint32_t>(header[6]) << 16) | (static_cast<std::uint32_t>(header[7]) << 24));
    // Any other identifier is dropped without notice.
    if (ident >= kFirstAccountReply && ident <= kLastAccountReply) {
        host_.AccountReply(ident, recog);
    }
}
