// The by-hand checks below key OpenSSL's Blowfish directly, independently of the code under test.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "support/KeyTextCipher.h"

#include "common/RandomBytes.h"
#include "common/TestPaths.h"
#include "deployment/DeploymentSettings.h"
#include "support/Base64.h"
#include "support/BlowfishBlock.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <thread>

namespace {

using Block = std::array<std::uint8_t, 8>;

// Takes two digits per byte in either case, so "4E" gives 0x4E. The i + 1 bound drops a lone last
// digit, and a pair that does not start with a hex digit makes std::stoi throw.
Bytes FromHex(std::string_view hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The digits come out in upper case, so an expected string compared with this result must be upper
// case too.
std::string ToHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const auto byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

// Fixed content starting 11, 48, 85, 122, the same on each run. A shorter sample is a prefix of a
// longer one, and because the step 37 is odd no byte value repeats within 256 bytes, so swapped or
// shifted blocks show up.
Bytes SamplePlain(size_t size)
{
    Bytes plain(size);
    for (size_t i = 0; i < size; ++i) {
        plain[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    }
    return plain;
}

// Blowfish keyed straight through OpenSSL, for checking the enciphered layout by hand.
class DirectBlowfish
{
public:
    explicit DirectBlowfish(std::span<const std::uint8_t> key)
    {
        BF_set_key(&key_, static_cast<int>(key.size()), key.data());
    }
    // The block is passed by value, so it can be enciphered in place while the caller's copy stays
    // as it was.
    Block Encrypt(Block block) const
    {
        BF_ecb_encrypt(block.data(), block.data(), &key_, BF_ENCRYPT);
        return block;
    }
    Block Decrypt(Block block) const
    {
        BF_ecb_encrypt(block.data(), block.data(), &key_, BF_DECRYPT);
        return block;
    }

private:
    BF_KEY key_{};
};

// There is no range check: offset + 8 must not pass the end of bytes. The tests assert the size of
// the output before they cut blocks from it.
Block BlockAt(std::span<const std::uint8_t> bytes, size_t offset)
{
    Block block;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), 8, block.begin());
    return block;
}

Block Xor(Block a, const Block& b)
{
    for (size_t i = 0; i < 8; ++i) {
        a[i] ^= b[i];
    }
    return a;
}

// UTF-16LE bytes of an ASCII key text.
Bytes AsciiUtf16Le(std::string_view text)
{
    // Each character becomes its own value followed by a zero high byte, so "k" gives 6B 00. This
    // holds only below 0x80, which is why kChineseKey cannot go through here.
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

Bytes Sha1(std::span<const std::uint8_t> bytes)
{
    // The buffer starts at the largest digest size OpenSSL can write and is then cut to the size
    // reported, 20 bytes for SHA-1.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function without a
    // value and will not compile in one that returns Bytes.
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha1(), nullptr), 1);
    digest.resize(size);
    return digest;
}

// The two texts sit on either side of the key limit: 28 units make 56 bytes of UTF-16LE and 29
// make 58. Changing their length moves them off that edge.
constexpr std::string_view kKey28 = "Key text of 28 code units...";
constexpr std::string_view kKey29 = "Key text of 29 code units....";
// Eight characters outside ASCII, so the vectors for this key only match if the key text is
// converted to UTF-16LE and not used byte by byte.
constexpr std::string_view kChineseKey = "游戏登陆器的密钥";

} // namespace

TEST(BlowfishBlockTest, PublishedVectors)
{
    // Eric Young's published vectors (key, clear, cipher); the last one from his variable key length set.
    struct Case
    {
        std::string_view key, clear, cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        const BlowfishBlock cipher(FromHex(c.key));
        Bytes block = FromHex(c.clear);
        // The span has a fixed extent of 8, so the clear text must be exactly one block long. The
        // call overwrites it with the cipher text.
        cipher.Encrypt(std::span<std::uint8_t, 8>(block.data(), 8));
        EXPECT_EQ(ToHex(block), c.cipher);
        // Works on the bytes Encrypt has just left in the buffer, so this checks the way back as
        // well as the decryption itself.
        cipher.Decrypt(std::span<std::uint8_t, 8>(block.data(), 8));
        EXPECT_EQ(ToHex(block), c.clear);
    }
}

TEST(BlowfishBlockTest, RejectsKeysBlowfishCannotTake)
{
    // The accepted key length runs from 1 to 56 bytes: 0 and 57 are refused, and 56 is the last
    // that passes.
    EXPECT_THROW(BlowfishBlock(Bytes{}), std::invalid_argument);
    EXPECT_THROW(BlowfishBlock(Bytes(57, 1)), std::invalid_argument);
    EXPECT_NO_THROW(BlowfishBlock(Bytes(56, 1)));
}

// Enciphered forms made by an independent implementation of the format (tests/support/
// make_cipher_vectors.py) with the initialisation block 0102030405060708 over SamplePlain(n).
TEST(KeyTextCipherTest, DeciphersFormsOfAnIndependentImplementation)
{
    struct Case
    {
        std::string_view key;
        size_t size;
        std::string_view enciphered;
    };
    // After the 8 initialisation bytes the body is as long as the plain text. With kKey28, size 8
    // gives the block C98B79A7A274EEDA; size 9 puts a new block B6047AF494EF0B3D in its place and
    // ends with C9, the first byte of the old one. Size 16 is a whole number of blocks and keeps
    // C98B79A7A274EEDA in front.
    const Case cases[] = {
        {kKey28, 1, "0102030405060708E6"},
        {kKey28, 7, "0102030405060708E615AE18AC8664"},
        {kKey28, 8, "0102030405060708C98B79A7A274EEDA"},
        {kKey28, 9, "0102030405060708B6047AF494EF0B3DC9"},
        {kKey28, 15, "01020304050607086A981955419A9E6FC98B79A7A274EE"},
        {kKey28, 16, "0102030405060708C98B79A7A274EEDA7CFFB392201B2018"},
        {kKey28, 17, "0102030405060708C98B79A7A274EEDA2F9F89FF370121167C"},
        {kKey28, 31, "0102030405060708C98B79A7A274EEDA7CFFB392201B20188C3869EF99D4231E17B6F62436601B"},
        {kKey29, 1, "010203040506070813"},
        {kKey29, 8, "01020304050607086342669C96524DA8"},
        {kKey29, 15, "0102030405060708C7F0002A13FBBFE56342669C96524D"},
        {kKey29, 24, "01020304050607086342669C96524DA87F67E14DE48AA1D02C787C55D9D138F7"},
        {kKey29, 31, "01020304050607086342669C96524DA87F67E14DE48AA1D0D895D3E3839B1AD32C787C55D9D138"},
        {kChineseKey, 7, "01020304050607083714F5A101C52A"},
        {kChineseKey, 9, "0102030405060708BA489EF41888B3CE99"},
        {kChineseKey, 17, "01020304050607089949AF8A3BDD84AD72BA1A5868AECB4B54"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + std::to_string(c.size));
        EXPECT_EQ(ToHex(DecipherBytes(FromHex(c.enciphered), c.key)), ToHex(SamplePlain(c.size)));
        // A wrong key must still give the same number of bytes, two hex digits for each, and raise
        // no error.
        EXPECT_EQ(ToHex(DecipherBytes(FromHex(c.enciphered), "another key")).size(), c.size * 2);
        EXPECT_NE(DecipherBytes(FromHex(c.enciphered), "another key"), SamplePlain(c.size));
    }
}

// The stolen final block: Y = E(Q' xor C(k-1)) with the same chaining value as the last full block
// (not its ciphertext X), written as Y followed by the first m bytes of X.
TEST(KeyTextCipherTest, CiphertextStealingLayoutByHand)
{
    const DirectBlowfish bf(AsciiUtf16Le(kKey28));
    // Remainders of 1 and 7 bytes, after one full block and after two. The arithmetic below needs
    // n above 8 and not a multiple of 8.
    for (const size_t n : {9u, 15u, 17u, 23u}) {
        SCOPED_TRACE(n);
        const Bytes plain = SamplePlain(n);
        const Bytes out = EncipherBytes(plain, kKey28);
        ASSERT_EQ(out.size(), n + 8);
        const size_t m = n % 8;
        // For n = 17 this is (2 - 1) * 8 = 8. Below 8 the subtraction would wrap, since size_t is
        // unsigned.
        const size_t lastFull = (n / 8 - 1) * 8; // offset of Pk in the plaintext
        // The initialisation block differs from call to call, so it is read back from the output
        // and not assumed.
        Block chain = BlockAt(out, 0);           // IV
        // Plain cipher block chaining for the blocks before the last full one. It does not run for
        // n = 9 or 15 and runs once for 17 and 23.
        for (size_t offset = 0; offset < lastFull; offset += 8) {
            const Block c = bf.Encrypt(Xor(BlockAt(plain, offset), chain));
            EXPECT_EQ(BlockAt(out, 8 + offset), c);
            chain = c;
        }
        const Block x = bf.Encrypt(Xor(BlockAt(plain, lastFull), chain));
        // The first m bytes are the plain text tail and the other 8 - m stay from X. Deciphering Y
        // gives those back, so only m bytes of X need to be stored.
        Block qPrime = x;
        std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(lastFull + 8), m, qPrime.begin());
        const Block y = bf.Encrypt(Xor(qPrime, chain));
        EXPECT_EQ(BlockAt(out, 8 + lastFull), y);
        // For n = 9 the output is the initialisation block in bytes 0 to 7, Y in 8 to 15 and the
        // first byte of X in 16.
        EXPECT_TRUE(std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m),
                               out.begin() + static_cast<std::ptrdiff_t>(8 + lastFull + 8)));
        EXPECT_EQ(DecipherBytes(out, kKey28), plain);
    }
}

TEST(KeyTextCipherTest, ShortBodiesUseEightBitFeedbackByHand)
{
    const DirectBlowfish bf(AsciiUtf16Le(kKey28));
    const Bytes plain = SamplePlain(7);
    const Bytes out = EncipherBytes(plain, kKey28);
    ASSERT_EQ(out.size(), 15u);
    // The register starts as the initialisation block and is what gets enciphered; the plain text
    // itself never enters the block cipher.
    Block shiftRegister = BlockAt(out, 0);
    for (size_t i = 0; i < plain.size(); ++i) {
        // Only the first byte of the enciphered register is used as key stream, so each plain byte
        // costs one block encryption.
        const std::uint8_t c = bf.Encrypt(shiftRegister)[0] ^ plain[i];
        EXPECT_EQ(out[8 + i], c) << i;
        // Moves the oldest byte to the end, where the next line replaces it with the cipher byte
        // just made. A slip in this order changes every byte after the first.
        std::rotate(shiftRegister.begin(), shiftRegister.begin() + 1, shiftRegister.end());
        shiftRegister[7] = c;
    }
}

// 28 code units are 56 UTF-16LE bytes, which Blowfish takes whole; from 29 on the key is their SHA-1.
TEST(KeyTextCipherTest, KeyTextsUpTo56BytesAreRawLongerOnesHashed)
{
    // One full block, so there is neither stealing nor feedback, and a single decryption xored
    // with the initialisation block gives the plain text back.
    const Bytes plain = SamplePlain(8);
    struct Case
    {
        std::string_view keyText;
        Bytes key;
    };
    // The digest for kKey29 is written out, so that row does not lean on the Sha1 helper. The
    // kShortKeyText row passes only while that text is ASCII and longer than 28 units.
    const Case cases[] = {
        {kKey28, AsciiUtf16Le(kKey28)},
        {kKey29, FromHex("f0cbc087e0dd9d486d279a7e48fb6fb384c476c5")},
        {"k", AsciiUtf16Le("k")},
        {deployment::kShortKeyText, Sha1(AsciiUtf16Le(deployment::kShortKeyText))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyText));
        const Bytes out = EncipherBytes(plain, c.keyText);
        ASSERT_EQ(out.size(), 16u);
        const DirectBlowfish bf(c.key);
        const Block p = Xor(bf.Decrypt(BlockAt(out, 8)), BlockAt(out, 0));
        EXPECT_TRUE(std::equal(p.begin(), p.end(), plain.begin()));
    }
    // The 29-unit key is not cut to its first 56 bytes.
    const Bytes out = EncipherBytes(plain, kKey29);
    const Bytes whole = AsciiUtf16Le(kKey29);
    // Drops the last code unit, two of the 58 bytes. If long keys were cut and not hashed, this
    // key would decipher the block.
    const Bytes cut(whole.begin(), whole.begin() + 56);
    const Block p = Xor(DirectBlowfish(cut).Decrypt(BlockAt(out, 8)), BlockAt(out, 0));
    EXPECT_FALSE(std::equal(p.begin(), p.end(), plain.begin()));
}

TEST(KeyTextCipherTest, SizeOfTheEncipheredForm)
{
    // Empty input gives empty output, without even an initialisation block; any other size here
    // grows by 8. 1416 is 177 whole blocks, so it becomes 1424.
    for (const auto& [plainSize, outSize] :
         std::initializer_list<std::pair<size_t, size_t>>{{0, 0}, {1, 9}, {7, 15}, {8, 16}, {9, 17}, {1416, 1424}}) {
        EXPECT_EQ(EncipherBytes(SamplePlain(plainSize), kKey28).size(), outSize) << plainSize;
    }
    EXPECT_TRUE(DecipherBytes(Bytes{}, kKey28).empty());
    // Eight bytes are an initialisation block with no body, which counts as empty and not as an
    // error. A ninth byte is the first to yield plain text.
    EXPECT_TRUE(DecipherBytes(Bytes(8, 7), kKey28).empty());
    EXPECT_EQ(DecipherBytes(Bytes(9, 7), kKey28).size(), 1u);
}

TEST(KeyTextCipherTest, TwoLayersDecipherInReverseKeyOrder)
{
    const Bytes record = RandomBytes(1416, 1);
    const Bytes twice = EncipherBytes(EncipherBytes(record, "outer key text"), "inner key text");
    // Each layer adds its own initialisation block: 1416, then 1424, then 1432.
    ASSERT_EQ(twice.size(), 1432u);
    EXPECT_EQ(DecipherBytes(DecipherBytes(twice, "inner key text"), "outer key text"), record);
    EXPECT_NE(DecipherBytes(DecipherBytes(twice, "outer key text"), "inner key text"), record);
}

TEST(KeyTextCipherTest, RoundTripsOverManySizes)
{
    std::vector<size_t> sizes;
    // Covers the empty input, the feedback form below 8 bytes and every remainder over several
    // blocks; the larger sizes lie around powers of two.
    for (size_t n = 0; n <= 64; ++n) {
        sizes.push_back(n);
    }
    for (const size_t n : {1023u, 1024u, 1025u, 65537u, 1u << 20}) {
        sizes.push_back(n);
    }
    for (const size_t n : sizes) {
        SCOPED_TRACE(n);
        const Bytes plain = RandomBytes(n, static_cast<unsigned>(n));
        for (const std::string_view key : {kKey28, kKey29, kChineseKey}) {
            const Bytes out = EncipherBytes(plain, key);
            EXPECT_EQ(DecipherBytes(out, key), plain);
            // The text form must hold the same layout in Base64, so decoding it and using the byte
            // function has to give the same plain text.
            const Bytes fromText = DecipherBytes(Base64Decode(EncipherBuffer(plain, key)), key);
            EXPECT_EQ(fromText, plain);
        }
    }
}

TEST(KeyTextCipherTest, FreshInitialisationBlockEveryTime)
{
    const std::u16string text = u"同一段文字 same text";
    const std::string first = EncipherText(text, kKey29);
    const std::string second = EncipherText(text, kKey29);
    // Text and key are the same in both calls, so only a different initialisation block can make
    // the results differ. Enciphered text therefore cannot be compared to a fixed string.
    EXPECT_NE(first, second);
    EXPECT_EQ(DecipherText(first, kKey29), text);
    EXPECT_EQ(DecipherText(second, kKey29), text);
}

TEST(KeyTextCipherTest, WrongKeyGivesWrongBytesWithoutError)
{
    const Bytes plain = SamplePlain(100);
    const Bytes out = EncipherBytes(plain, kKey28);
    const Bytes wrong = DecipherBytes(out, kKey29);
    // Neither the size nor an exception tells a caller that the key was wrong; only the content
    // shows it.
    EXPECT_EQ(wrong.size(), plain.size());
    EXPECT_NE(wrong, plain);
}

TEST(KeyTextCipherTest, TextFormsCarryUtf16LeAsBase64)
{
    EXPECT_EQ(EncipherText(u"", kKey28), "");
    EXPECT_EQ(DecipherText("", kKey28), u"");

    const std::u16string text = u"服务器 Aldra \U0001F600";
    const std::string base64 = EncipherText(text, kKey28);
    const Bytes form = Base64Decode(base64);
    // The text has 12 code units, as the last character takes a surrogate pair, so the form is 8 +
    // 24 = 32 bytes.
    ASSERT_EQ(form.size(), 8 + text.size() * 2);
    EXPECT_EQ(Base64Encode(form), base64);
    const Bytes plain = DecipherBytes(form, kKey28);
    EXPECT_EQ(plain[0], 0x0D); // 服 U+670D, low byte first
    EXPECT_EQ(plain[1], 0x67);
    EXPECT_EQ(DecipherText(base64, kKey28), text);

    // An odd final byte cannot make a code unit.
    const Bytes odd = {'A', 0, 'B'};
    // Three bytes encipher and decipher whole; it is the conversion to text that drops the
    // unpaired 'B'.
    EXPECT_EQ(DecipherText(EncipherBuffer(odd, kKey28), kKey28), u"A");
}

TEST(KeyTextCipherTest, BuiltInKeyTexts)
{
    const std::u16string text = u"transport key 127.0.0.1:7000";
    // DecipherTextLongKey takes no key argument, so this ties it to kLongKeyText. The next line
    // shows that the two built-in texts are not interchangeable.
    EXPECT_EQ(DecipherTextLongKey(EncipherText(text, deployment::kLongKeyText)), text);
    EXPECT_NE(DecipherText(EncipherText(text, deployment::kLongKeyText), deployment::kShortKeyText), text);

    const Bytes record = RandomBytes(764, 7);
    const std::string launch = EncipherBufferShortKey(record);
    // 764 + 8 bytes. 764 leaves a remainder of 4, so this record goes through the stolen final
    // block.
    EXPECT_EQ(Base64Decode(launch).size(), 772u);
    EXPECT_EQ(DecipherBytes(Base64Decode(launch), deployment::kShortKeyText), record);
}

TEST(KeyTextCipherTest, DamagedBase64NeverFails)
{
    const std::string good = EncipherText(u"一段完整的文字 a whole text", kKey28);
    std::vector<std::string> damaged = {"",
                                        "=",
                                        "====",
                                        "A",
                                        "AB",
                                        "ABC",
                                        "!!!!",
                                        "\xFF\xFE\x00\x01",
                                        "A===B",
                                        good.substr(0, good.size() - 5),
                                        good.substr(0, 11),
                                        "\n" + good + "@@"};
    // A fixed seed, so a failing case comes back on the next run.
    std::mt19937 generator(3);
    for (int i = 0; i < 200; ++i) {
        std::string text = good;
        text[generator() % text.size()] = static_cast<char>(generator());
        // The new length lies between 0 and the present size, both included, so the text is only
        // ever cut or left whole.
        text.resize(generator() % (text.size() + 1));
        damaged.push_back(text);
    }
    for (const auto& text : damaged) {
        // Only the absence of an exception is checked, since what damaged input deciphers to is
        // not defined here.
        EXPECT_NO_THROW(DecipherText(text, kKey28));
    }
    // A truncated body deciphers to something shorter and different, silently.
    const std::u16string cut = DecipherText(good.substr(0, 24), kKey28);
    // 24 Base64 characters hold 18 bytes: 8 for the initialisation block and 10 of body, which
    // make 5 code units against the 20 of the full text.
    EXPECT_LT(cut.size(), std::u16string(u"一段完整的文字 a whole text").size());
}

TEST(KeyTextCipherTest, EmptyKeyTextIsAnError)
{
    const Bytes plain = SamplePlain(10);
    // Fails if the call returns normally, and pins the exact message as well as the type. An
    // exception of another type passes through the lambda and fails the whole test.
    const auto expectNoPassword = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error for an empty key text";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "TSimpleCodec.Init - No password.");
        }
    };
    expectNoPassword([&] { EncipherBytes(plain, ""); });
    // Nothing to encipher and no key either: the key has to be checked before empty input returns
    // early. The DecipherText call with two empty strings holds the same order for reading.
    expectNoPassword([&] { EncipherBytes(Bytes{}, ""); });
    expectNoPassword([&] { DecipherBytes(plain, ""); });
    expectNoPassword([&] { EncipherText(u"abc", ""); });
    expectNoPassword([&] { DecipherText("", ""); });
    expectNoPassword([&] { EncipherBuffer(plain, ""); });
    std::istringstream source("0123456789abcdef");
    std::ostringstream target;
    expectNoPassword([&] { DecipherStream(source, target, ""); });
}

TEST(KeyTextCipherTest, StreamReadsWholeSourceFromItsStartIntoTargetPosition)
{
    // The enciphered sizes are 9, 17, 1024, 1025 and 5008 bytes, so the source ends just at 1024
    // bytes, just past it, and well beyond.
    for (const size_t n : {1u, 9u, 1016u, 1017u, 5000u}) {
        SCOPED_TRACE(n);
        const Bytes plain = RandomBytes(n, 11);
        const Bytes out = EncipherBytes(plain, kKey29);
        std::istringstream source(std::string(out.begin(), out.end()));
        source.seekg(0, std::ios_base::end); // already read once: the whole source still counts
        // With ate, writing starts after "head:". Without it the position would be 0 and the
        // output would overwrite those characters.
        std::ostringstream target("head:", std::ios_base::ate);
        DecipherStream(source, target, kKey29);
        EXPECT_EQ(target.str(), "head:" + std::string(plain.begin(), plain.end()));
    }
}

TEST(KeyTextCipherTest, StreamOfEightBytesOrFewerGivesNothing)
{
    // No length in this range leaves a body after the initialisation block, so the target stays
    // untouched and no error is raised.
    for (const size_t n : {0u, 1u, 8u}) {
        std::istringstream source(std::string(n, 'x'));
        std::ostringstream target;
        DecipherStream(source, target, kKey28);
        EXPECT_TRUE(target.str().empty()) << n;
    }
}

namespace {

// A source that gives some bytes and then fails, as a broken disk or a dropped mount would.
class FailingBuffer : public std::streambuf
{
public:
    // The get area points into data_, which is built before the body runs. A copy of this object
    // would still point at the first one's characters.
    explicit FailingBuffer(size_t good) : data_(good, 'x') { setg(data_.data(), data_.data(), data_.data() + good); }

protected:
    // Called when the good bytes are used up. The reading functions of std::istream catch this
    // exception and by default only set badbit, so a caller that ignores the stream state would
    // take the failure for the end of the data.
    int_type underflow() override { throw std::runtime_error("device error"); }

private:
    std::string data_;
};

} // namespace

TEST(KeyTextCipherTest, StreamReadErrorsReachTheCaller)
{
    FailingBuffer buffer(2000);
    std::istream source(&buffer);
    std::ostringstream target;
    EXPECT_THROW(DecipherStream(source, target, kKey28), std::ios_base::failure);
    // Nothing may reach the target before the source has been read without error, so a failed call
    // leaves no partial output.
    EXPECT_TRUE(target.str().empty());

    // A folder opens as a file here but cannot be read.
    const testpaths::TempDir folder;
    std::ifstream directory(folder.Path());
    // Whether a folder can be opened this way depends on the platform, so the check runs only
    // where it can.
    if (directory.is_open()) {
        EXPECT_THROW(DecipherStream(directory, target, kKey28), std::ios_base::failure);
    }
    // This stream never opens and carries failbit from the start. It must be reported, and not
    // taken for an empty source that gives nothing.
    std::ifstream missing(folder.Path() / "missing.bin", std::ios_base::binary);
    EXPECT_THROW(DecipherStream(missing, target, kKey28), std::ios_base::failure);
}

TEST(KeyTextCipherTest, CallsShareNoState)
{
    std::vector<std::thread> threads;
    // One counter for each thread, and the vector keeps its size while they run, so no lock is
    // needed.
    std::vector<int> failures(4, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run; failures is
        // shared by reference and must outlive them.
        threads.emplace_back([t, &failures] {
            for (unsigned i = 0; i < 200; ++i) {
                const Bytes plain = RandomBytes(i, static_cast<unsigned>(t * 1000 + i));
                const std::string key = "key " + std::to_string(t);
                // Each thread has its own key, so state leaking from one call into another would
                // show as a mismatch. Failures are counted here and asserted after the join.
                if (DecipherBytes(EncipherBytes(plain, key), key) != plain) {
                    ++failures[t];
                }
            }
        });
    }
    // Joining comes before the counters are read, and destroying a thread that is still joinable
    // would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
