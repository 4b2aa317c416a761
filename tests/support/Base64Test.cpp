#include "support/Base64.h"

#include "common/TestBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string TextOf(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(Base64Test, Rfc4648Vectors)
{
    // The lengths 0 to 6 meet each remainder of a division by three twice or more: one byte over
    // gives "==", two give "=", none gives no padding.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(BytesOf(plain)), encoded);
        EXPECT_EQ(TextOf(Base64Decode(encoded)), plain);
    }
}

TEST(Base64Test, EveryByteValueRoundTrips)
{
    std::vector<std::uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    // 256 bytes are 85 groups of three and one byte over, so the text has 86 groups or 344
    // characters. The alphabet check shows that no line breaks are put into text of that length.
    const std::string encoded = Base64Encode(all);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Base64Decode(encoded), all);
    // Takes the last n bytes, from none to nine, so high byte values meet every kind of padding.
    for (size_t n = 0; n < 10; ++n) {
        const std::vector<std::uint8_t> part(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << n;
    }
}

TEST(Base64Test, DecodingRules)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zm9vYg", "foo"},            // characters after the last group of four are ignored
        {"Zm9vY", "foo"},             //
        {"Zm9", ""},                  //
        {"Zg==Zm8=", "ffo"},          // a group ends at "=", the next one starts after it
        {"Zm=v", "f"},                // data after "=" in the same group is not used
        {"Zm9=", "fo"},               // three characters give two bytes
        {"Z===", ""},                 // one character gives no whole byte
        {"====", ""},                 //
        {"Zm9v\r\nYmFy\n", "foobar"}, // characters outside the alphabet are skipped
        {"Zm 9v-Ym.Fy", "foobar"},    //
        {"@@@@", ""},                 //
    };
    for (const auto& [encoded, plain] : cases) {
        EXPECT_EQ(TextOf(Base64Decode(encoded)), plain) << encoded;
    }
}

TEST(Base64Test, ArbitraryInputNeverFails)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 generator(5);
    for (int i = 0; i < 2000; ++i) {
        std::string text(generator() % 40, '\0');
        for (auto& c : text) {
            c = static_cast<char>(generator());
        }
        const auto bytes = Base64Decode(text);
        // Dividing before multiplying counts only whole groups of four: 39 characters allow at
        // most 27 bytes.
        EXPECT_LE(bytes.size(), text.size() / 4 * 3);
    }
}
