/*
 * Converts bytes to base64 text and back, three bytes against four characters. The decoder's
 * lookup table is computed from the encoder's alphabet at compile time, so the two cannot drift
 * apart. Decoding walks the text character by character, collects groups of four and turns each
 * full group into up to three bytes.
 */
#include "support/Base64.h"

#include <array>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// Real values run from 0 to 63, so this marker cannot be mistaken for one.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeValues()
{
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotInAlphabet);
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        // Plain char may be signed; the cast keeps the index from going negative, here and in the
        // decoder's lookup.
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kValues = MakeValues();

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; bytes.size() - i >= 3; i += 3) {
        const std::uint32_t triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text.push_back(kAlphabet[(triple >> 18) & 0x3F]);
        text.push_back(kAlphabet[(triple >> 12) & 0x3F]);
        text.push_back(kAlphabet[(triple >> 6) & 0x3F]);
        text.push_back(kAlphabet[triple & 0x3F]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Absent bytes count as zero bits. The single byte 0x4D becomes 0x4D0000, whose first two
        // 6-bit values are 19 and 16, giving "TQ==".
        const std::uint32_t triple = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text.push_back(kAlphabet[(triple >> 18) & 0x3F]);
        text.push_back(kAlphabet[(triple >> 12) & 0x3F]);
        text.push_back(rest == 2 ? kAlphabet[(triple >> 6) & 0x3F] : kPad);
        text.push_back(kPad);
    }
    return text;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::array<std::uint8_t, 4> group{};
    size_t filled = 0;    // characters of the current group, "=" included
    size_t dataChars = 0; // of which carry data (those before the first "=")
    for (const char c : text) {
        if (c == kPad) {
            ++filled;
        } else {
            const std::uint8_t value = kValues[static_cast<unsigned char>(c)];
            if (value == kNotInAlphabet) {
                continue;
            }
            // Data after a "=" inside the same group belongs to a group that has already ended.
            if (dataChars == filled) {
                group[dataChars++] = value;
            }
            ++filled;
        }
        if (filled < 4) {
            continue;
        }
        const std::uint32_t quad = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
        // Two characters carry one whole byte, three carry two, four carry three.
        const size_t wholeBytes = dataChars == 0 ? 0 : dataChars - 1;
        for (size_t b = 0; b < wholeBytes; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(quad >> (16 - 8 * b)));
        }
        group = {};
        filled = 0;
        dataChars = 0;
    }
    return bytes;
}
