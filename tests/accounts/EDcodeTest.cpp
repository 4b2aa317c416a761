/*
 * Pins the text coding and the message header coder built on it. Byte coding is checked against
 * Qt's base64 mapped onto the deployment alphabet, and decoding also against wrapped and damaged
 * text. The header tests use a published AES vector, short and overlong keys and the coder shared
 * by the process. That last test changes global state and puts the old key back at the end.
 */
#include "support/EDcode.h"

#include "accounts/MessageCoder.h"
#include "deployment/DeploymentSettings.h"
#include "support/KeyTextCipher.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Gives n consecutive byte values; they wrap from 255 to 0 when the start is high.
std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t start = 0)
{
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

// Standard base64 with its characters mapped onto the deployment alphabet: the same bit layout,
// computed by another implementation.
std::string ReferenceEncode(const std::vector<std::uint8_t>& bytes)
{
    static const std::string standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                           .toBase64()
                           .toStdString();
    for (char& c : text) {
        // Padding is not part of either alphabet and stays as it is. For the rest, a character's
        // index in the standard alphabet is its 6-bit value, which picks the deployment character.
        if (c != '=') {
            c = deployment::kCodingAlphabet[standard.find(c)];
        }
    }
    return text;
}

std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(hex));
    return {raw.begin(), raw.end()};
}

TEST(EDcodeTest, EncodedLengthsAndPadding)
{
    // 213 bytes are 71 full groups of three, hence 71 * 4 = 284 characters and no padding.
    const std::string record = EncodeBytes(Counting(213));
    EXPECT_EQ(record.size(), 284U);
    EXPECT_EQ(record.find('='), std::string::npos);

    // 32 bytes are ten full groups and two bytes over: 11 * 4 = 44 characters, of which only the
    // last is "=".
    const std::string header = EncodeBytes(Counting(32));
    EXPECT_EQ(header.size(), 44U);
    EXPECT_EQ(header.back(), '=');
    EXPECT_NE(header[42], '=');

    EXPECT_EQ(EncodeBytes(Counting(1)).substr(2), "==");
    EXPECT_EQ(EncodeBytes(std::vector<std::uint8_t>{}), "");
}

TEST(EDcodeTest, MatchesTheBase64BitLayoutAndRoundTrips)
{
    for (std::size_t n = 0; n < 70; ++n) {
        // The lengths cover all three remainders of a division by 3. The start value varies the
        // bytes and wraps: n = 7 gives 259, which becomes 3.
        const std::vector<std::uint8_t> bytes = Counting(n, static_cast<std::uint8_t>(n * 37));
        const std::string text = EncodeBytes(bytes);
        ASSERT_EQ(text, ReferenceEncode(bytes)) << n;
        ASSERT_EQ(DecodeBytes(text), bytes) << n;
    }
}

TEST(EDcodeTest, DecodeSkipsLineBreaksWhereAGroupStarts)
{
    const std::vector<std::uint8_t> bytes = Counting(9, 200);
    const std::string text = EncodeBytes(bytes);
    // Nine bytes make twelve characters, so the breaks stand before each of the three groups and
    // never inside one.
    const std::string wrapped = "\r\n" + text.substr(0, 4) + "\n" + text.substr(4, 4) + "\r\n\r" + text.substr(8);
    EXPECT_EQ(DecodeBytes(wrapped), bytes);
}

TEST(EDcodeTest, DecodeNeverFailsOnDamagedText)
{
    // "=" where the third character stands ends the group after one byte.
    const std::string one = EncodeBytes(Counting(1, 0xAB));
    // The "x" after "=" is dropped with its group, and decoding goes on with the next one, which
    // gives the second 0xAB.
    EXPECT_EQ(DecodeBytes(one.substr(0, 2) + "=x" + one), (std::vector<std::uint8_t>{0xAB, 0xAB}));
    // Characters outside the alphabet count as 0: "####" gives three zero bytes.
    EXPECT_EQ(DecodeBytes("####"), (std::vector<std::uint8_t>{0, 0, 0}));
    // A short last group gives the bytes it completes.
    const std::string three = EncodeBytes(Counting(3, 7));
    // Three characters hold 18 bits, enough for two whole bytes; a single one holds 6 bits and
    // gives none.
    EXPECT_EQ(DecodeBytes(three.substr(0, 3)), (std::vector<std::uint8_t>{7, 8}));
    EXPECT_EQ(DecodeBytes(three.substr(0, 1)), std::vector<std::uint8_t>{});
}

TEST(EDcodeTest, TextsGoAsUtf8)
{
    const std::string text = "登陆器 launcher";
    EXPECT_EQ(EncodeText(text), EncodeBytes(std::string_view(text)));
    EXPECT_EQ(DecodeText(EncodeText(text)), text);
    EXPECT_EQ(EncodeText(""), "");
    EXPECT_EQ(DecodeText(""), "");
    // Bytes that are no UTF-8 read as replacement characters.
    EXPECT_EQ(DecodeText(EncodeBytes(std::vector<std::uint8_t>{'a', 0xFF})), "a\xEF\xBF\xBD");
}

TEST(MessageCoderTest, HeaderHalvesAreIndependentAes128Blocks)
{
    // FIPS-197 appendix C.1: key 00..0f, plaintext 00112233..ff.
    const std::vector<std::uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::vector<std::uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
    const std::vector<std::uint8_t> cipher = FromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    // The same cipher block twice has to decode to the same plain block twice. If the halves were
    // chained, the second would come out different.
    std::vector<std::uint8_t> twice = cipher;
    twice.insert(twice.end(), cipher.begin(), cipher.end());
    std::vector<std::uint8_t> expected = plain;
    expected.insert(expected.end(), plain.begin(), plain.end());

    // Built from iterators because the key starts with a zero byte, at which a C string would end.
    // The appended text checks that only the first 16 bytes count.
    TMessageCoder coder(std::string(key.begin(), key.end()) + "ignored beyond 16");
    EXPECT_EQ(coder.DecodeHeader(EncodeBytes(twice)), expected);

    std::array<std::uint8_t, 32> header{};
    std::copy(expected.begin(), expected.end(), header.begin());
    EXPECT_EQ(coder.EncodeHeader(header), EncodeBytes(twice));
}

TEST(MessageCoderTest, ShortKeysArePaddedWithZeroBytesAndLongTextsCutAt32Bytes)
{
    TMessageCoder shortKey("abc");
    // 3 + 13 = 16 bytes, the full key length written out.
    TMessageCoder padded(std::string("abc") + std::string(13, '\0'));
    std::array<std::uint8_t, 32> header{};
    header[0] = 0xF8;
    header[1] = 0x01;
    const std::string text = shortKey.EncodeHeader(header);
    EXPECT_EQ(text, padded.EncodeHeader(header));
    EXPECT_EQ(text.size(), TMessageCoder::kHeaderTextLength);

    // Text beyond the 44 characters of a header does not reach the buffer.
    const std::vector<std::uint8_t> decoded = shortKey.DecodeHeader(text + EncodeBytes(Counting(30)));
    EXPECT_EQ(decoded, std::vector<std::uint8_t>(header.begin(), header.end()));
}

TEST(MessageCoderTest, SetKeyFromServerKeyKeysTheProcessCoder)
{
    TMessageCoder& coder = ProcessMessageCoder();
    // The coder is shared by the process, so its key is kept here and restored in the last line;
    // otherwise later tests would run with this one.
    const std::string before = coder.KeyText();
    // The key arrives enciphered under kLongKeyText, so the plain key text below shows that it was
    // deciphered before use.
    SetKeyFromServerKey(EncipherText(u"server-key-1", deployment::kLongKeyText));
    EXPECT_EQ(coder.KeyText(), "server-key-1");

    std::array<std::uint8_t, 32> header{};
    header[0] = 0xF9; // 505
    header[1] = 0x01;
    header[4] = 0xFE; // -2
    header[5] = header[6] = header[7] = 0xFF;
    // A separate coder with the same key writes the header, so it reads back only if the process
    // coder really uses the new key. The text after the header must not disturb decoding.
    EXPECT_EQ(DecodeMessageHeader(TMessageCoder("server-key-1").EncodeHeader(header) + "body"),
              std::vector<std::uint8_t>(header.begin(), header.end()));

    // An entry without a key leaves the coder as it was.
    SetKeyFromServerKey("");
    EXPECT_EQ(coder.KeyText(), "server-key-1");
    coder.SetKey(before);
}

} // namespace
