/*
 * Turns bytes into text and back, three bytes to four characters. Encoding indexes the deployment
 * alphabet, and decoding uses a reverse table built from it at compile time, so both directions
 * follow a change of the alphabet together. The text functions are thin layers over the byte
 * functions; DecodeText alone adds a step, which replaces invalid UTF-8.
 */
#include "support/EDcode.h"

#include "deployment/DeploymentSettings.h"
#include "support/TextUtf.h"

#include <algorithm>
#include <array>

namespace {

static_assert(deployment::kCodingAlphabet.size() == 64, "the coding alphabet has 64 characters");

// One above the largest digit value, so padding cannot be mistaken for a digit.
constexpr int kPad = 64;

// Value of each byte: its alphabet position, 64 for "=", 0 for anything else.
constexpr std::array<std::uint8_t, 256> MakeInverse()
{
    std::array<std::uint8_t, 256> inverse{};
    for (std::size_t i = 0; i < deployment::kCodingAlphabet.size(); ++i) {
        inverse[static_cast<unsigned char>(deployment::kCodingAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    inverse[static_cast<unsigned char>('=')] = kPad;
    return inverse;
}

constexpr std::array<std::uint8_t, 256> kInverse = MakeInverse();

char Digit(unsigned value)
{
    // The mask lets a caller pass a whole byte when only its low six bits are wanted.
    return deployment::kCodingAlphabet[value & 63U];
}

} // namespace

std::string EncodeBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; bytes.size() - i >= 3; i += 3) {
        // The bytes 1, 2, 3 give the alphabet positions 0, 16, 8, 3.
        const unsigned b0 = bytes[i];
        const unsigned b1 = bytes[i + 1];
        const unsigned b2 = bytes[i + 2];
        text += Digit(b0 >> 2);
        text += Digit(((b0 & 3U) << 4) | (b1 >> 4));
        text += Digit(((b1 & 15U) << 2) | (b2 >> 6));
        text += Digit(b2);
    }
    if (bytes.size() - i == 2) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = bytes[i + 1];
        text += Digit(b0 >> 2);
        text += Digit(((b0 & 3U) << 4) | (b1 >> 4));
        text += Digit((b1 & 15U) << 2);
        text += '=';
    } else if (bytes.size() - i == 1) {
        const unsigned b0 = bytes[i];
        text += Digit(b0 >> 2);
        text += Digit((b0 & 3U) << 4);
        text += "==";
    }
    return text;
}

std::string EncodeBytes(std::string_view bytes)
{
    return EncodeBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> DecodeBytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        // Line breaks are recognised only between groups; one inside a group is decoded like any
        // other character.
        if (text[i] == '\r' || text[i] == '\n') {
            ++i;
            continue;
        }
        const std::size_t count = std::min<std::size_t>(4, text.size() - i);
        auto value = [&](std::size_t k) {
            // Positions past the end read as padding, so a short last group ends like a padded
            // one.
            return k < count ? unsigned{kInverse[static_cast<unsigned char>(text[i + k])]} : kPad;
        };
        const unsigned a = value(0);
        const unsigned b = value(1);
        const unsigned c = value(2);
        const unsigned d = value(3);
        i += count;
        if (count < 2) {
            break; // one character carries no whole byte
        }
        bytes.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        if (c == kPad) {
            continue;
        }
        // The cast drops the bits that went into the byte before: with b 16 and c 8, 256 | 2 is
        // 258 and is stored as 2.
        bytes.push_back(static_cast<std::uint8_t>((b << 4) | (c >> 2)));
        if (d == kPad) {
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>((c << 6) | d));
    }
    return bytes;
}

std::string EncodeText(std::string_view utf8)
{
    return EncodeBytes(utf8);
}

std::string DecodeText(std::string_view text)
{
    const std::vector<std::uint8_t> bytes = DecodeBytes(text);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The trip through UTF-16 is what replaces the invalid sequences.
    return Utf16ToUtf8(Utf8ToUtf16(raw));
}
