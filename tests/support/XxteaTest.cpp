#include "support/Xxtea.h"

#include "common/TestBytes.h"
#include "support/Base64.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::string Hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : bytes) {
        // High half first, so 0x7f becomes "7f" and leading zeros are kept.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

} // namespace

// A published vector of the block algorithm: eleven words that decrypt to a known sentence under the
// key "0123456789ABCDEF" read as four little-endian words.
TEST(XxteaTest, PublishedBlockVector)
{
    const std::array<std::uint32_t, 11> cipherWords = {0x9d204ce7, 0xc03677f6, 0x320f0555, 0x499c703c,
                                                       0x8b8af399, 0x061b6314, 0x7d410085, 0xe65b712c,
                                                       0xb7d23609, 0x0270cd59, 0xa23dc8d1};
    const std::array<std::uint32_t, 4> key = {0x33323130, 0x37363534, 0x42413938, 0x46454443};
    // Both routines work in place, so the original words stay untouched for the final comparison.
    std::array<std::uint32_t, 11> words = cipherWords;
    XxteaDecryptWords(words, key);
    std::string text;
    for (const auto word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            // Takes the lowest byte first, as the words are little-endian: 0x64636261 would give
            // "abcd".
            text.push_back(static_cast<char>(word >> shift));
        }
    }
    // Eleven words hold 44 bytes: 43 characters and one zero byte. The explicit length keeps that
    // zero in the expected string.
    EXPECT_EQ(text, std::string("All work and no play makes Jack a dull boy.\0", 44));
    XxteaEncryptWords(words, key);
    EXPECT_EQ(words, cipherWords);
}

// Published by a widely used XXTEA library whose format carries the same length word and zero-filled
// short key.
TEST(XxteaTest, PublishedVectorWithLengthWord)
{
    const auto data = BytesOf("Hello World! 你好，中国🇨🇳！");
    const auto key = BytesOf("1234567890");
    const auto encrypted = XxteaEncrypt(data, key);
    // The 39 bytes of text are padded to 40 and gain a 4-byte length word; Base64 turns those 44
    // bytes into 60 characters.
    EXPECT_EQ(Base64Encode(encrypted), "D4t0rVXUDl3bnWdERhqJmFIanfn/6zAxAY9jD6n9MSMQNoD8TOS4rHHcGuE=");
    EXPECT_EQ(XxteaDecrypt(encrypted, key), data);
}

TEST(XxteaTest, SizesAndIndependentResults)
{
    // Expected bytes from an independent implementation (tests/support/make_cipher_vectors.py).
    const auto key = BytesOf("0123456789");
    EXPECT_EQ(Hex(XxteaEncrypt(BytesOf("A"), key)), "7f0e60dd145589eb");
    EXPECT_EQ(Hex(XxteaEncrypt(BytesOf("ABCDEFGH"), key)), "39844cc1ffe8bd1c57cae1a7");
    // Empty data gives no output at all, not even a length word.
    EXPECT_TRUE(XxteaEncrypt({}, key).empty());
    for (size_t n = 1; n <= 40; ++n) {
        const std::vector<std::uint8_t> data(n, static_cast<std::uint8_t>(n));
        const auto encrypted = XxteaEncrypt(data, key);
        // Rounds up to whole words and adds one for the length: 5 bytes give (2 + 1) * 4 = 12.
        // Sizes 1 to 40 cover each possible padding.
        EXPECT_EQ(encrypted.size(), ((n + 3) / 4 + 1) * 4) << n;
        EXPECT_EQ(XxteaDecrypt(encrypted, key), data) << n;
    }
}

TEST(XxteaTest, KeyBeyondSixteenBytesIsIgnoredShortKeyIsZeroFilled)
{
    const auto data = BytesOf("{\"server\":\"127.0.0.1\"}");
    EXPECT_EQ(XxteaEncrypt(data, BytesOf("0123456789ABCDEF")), XxteaEncrypt(data, BytesOf("0123456789ABCDEFtail")));
    // The length 7 is explicit because a view built from the literal alone would end at the first
    // zero.
    EXPECT_EQ(XxteaEncrypt(data, BytesOf("abc")), XxteaEncrypt(data, BytesOf(std::string_view("abc\0\0\0\0", 7))));
    // Shows that the key does affect the result, so the equalities above mean something.
    EXPECT_NE(XxteaEncrypt(data, BytesOf("abc")), XxteaEncrypt(data, BytesOf("abd")));
}

TEST(XxteaTest, DecryptRejectsMalformedInput)
{
    const auto key = BytesOf("0123456789");
    EXPECT_TRUE(XxteaDecrypt({}, key).empty());
    // One word is too short, as the smallest result is two; 13 bytes are not whole words.
    EXPECT_TRUE(XxteaDecrypt(std::vector<std::uint8_t>(4, 1), key).empty());
    EXPECT_TRUE(XxteaDecrypt(std::vector<std::uint8_t>(13, 1), key).empty());
    // Wrong key: the length word comes out as noise, which nearly never fits.
    const auto encrypted = XxteaEncrypt(BytesOf("some text of a few words"), key);
    // Only inequality is checked, since a noise length could fit by chance and give a non-empty
    // result.
    EXPECT_NE(XxteaDecrypt(encrypted, BytesOf("other key")), BytesOf("some text of a few words"));
}
