/*
 * Converts between UTF-8 and UTF-16 by way of single code points. ReadUtf8 decodes and checks one
 * sequence and tells how many bytes it covers; callers advance by that length, which is at least 1
 * even for bad input, so their loops end. The two converters do not fail on malformed text but put
 * U+FFFD in its place and go on.
 */
#include "support/TextUtf.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The allowed range of the second byte of a sequence, which is where overlong forms, encoded
// surrogates and values above U+10FFFF are told apart (the table of well-formed UTF-8).
bool SecondByteFits(unsigned char lead, unsigned char second)
{
    // After E0 a second byte below A0 would give a value under 0x800, and after F0 one below 90 a
    // value under 0x10000. ED with A0 or more would give a surrogate, and F4 with 90 or more would
    // pass U+10FFFF.
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return IsContinuation(second);
    }
}

void AppendCodePoint(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // Twenty bits remain, ten for each half: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

} // namespace

// The caller must pass an at below text.size(), as the lead byte is read without a check.
Utf8Sequence ReadUtf8(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        // A stray continuation byte or a lead byte that no valid sequence starts with.
        return {0, 1, false};
    }
    std::size_t taken = 1;
    // Stops at the end of the text or at the first byte that does not fit, which is left for the
    // next call. E2 82 AC builds up 0x2, 0x82 and 0x20AC, while E2 82 41 is invalid with length 2
    // and 41 is then read as a letter.
    while (taken < length && taken < text.size() - at) {
        const auto next = static_cast<unsigned char>(text[at + taken]);
        const bool fits = taken == 1 ? SecondByteFits(lead, next) : IsContinuation(next);
        if (!fits) {
            break;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++taken;
    }
    if (taken < length) {
        return {0, taken, false};
    }
    return {codePoint, length, true};
}

// Expects a code point of at most 0x10FFFF that is not a surrogate.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Sequence sequence = ReadUtf8(utf8, at);
        if (sequence.valid) {
            AppendCodePoint(out, sequence.codePoint);
        } else {
            out.push_back(kReplacement);
        }
        at += sequence.length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // One unit needs at most three bytes, and a surrogate pair needs four for its two units.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t codePoint =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            AppendUtf8(out, codePoint);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate that gets here has no partner, and well-formed UTF-8 cannot carry it.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}
