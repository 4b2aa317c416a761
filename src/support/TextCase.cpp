/*
 * Brings names to upper case so that they can be matched and hashed without regard to case. The
 * folding comparison and the hash walk plain ASCII byte by byte and, at the first byte of 0x80 or
 * more, hand the rest of the text to FoldCase, which decodes, maps and re-encodes it. SameName
 * stays apart from this and folds ASCII only.
 */
#include "support/TextCase.h"

#include "support/TextUtf.h"

#include <algorithm>

namespace {

// Upper case of one code point (the simple one-to-one mapping of the scripts named in the header).
char32_t UpperOf(char32_t c)
{
    if (c < 0x80) {
        return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    }
    // The division sign 0xF7 and the final sigma 0x3C2 lie inside these ranges but have no capital
    // 0x20 below them. As an example, 0xE9 becomes 0xC9.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A)) {
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c == 0x3C2) {
        return 0x3A3; // final sigma
    }
    if (c == 0x3AC) {
        return 0x386;
    }
    if (c >= 0x3AD && c <= 0x3AF) {
        return c - 0x25;
    }
    if (c == 0x3CC) {
        return 0x38C;
    }
    if (c == 0x3CD || c == 0x3CE) {
        return c - 0x3F;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    if (c >= 0x561 && c <= 0x586) {
        return c - 0x30;
    }
    // Blocks where each capital is followed by its small letter.
    const bool evenPairs = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
                           (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) ||
                           (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
    // Capitals are even here, so 0x101 becomes 0x100 and 0x100 stays.
    if (evenPairs) {
        return (c & 1) != 0 ? c - 1 : c;
    }
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
    // Capitals are odd here, so 0x13A becomes 0x139.
    if (oddPairs) {
        return (c & 1) == 0 ? c - 1 : c;
    }
    return c;
}

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

} // namespace

std::string FoldCase(std::string_view text)
{
    std::string out;
    // Each mapping in UpperOf keeps the character's UTF-8 length, so the result is as long as the
    // input.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const char byte = text[at];
        if (static_cast<unsigned char>(byte) < 0x80) {
            out += UpperAscii(byte);
            ++at;
            continue;
        }
        const Utf8Sequence sequence = ReadUtf8(text, at);
        if (sequence.valid) {
            AppendUtf8(out, UpperOf(sequence.codePoint));
        } else {
            out.append(text.substr(at, sequence.length)); // not UTF-8: kept as it is
        }
        at += sequence.length;
    }
    return out;
}

bool SameTextFolded(std::string_view a, std::string_view b)
{
    // ASCII names (nearly all of them) compare without building folded copies.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char x = a[i];
        const char y = b[i];
        if (static_cast<unsigned char>(x) >= 0x80 || static_cast<unsigned char>(y) >= 0x80) {
            // The bytes before i were ASCII and matched, so i starts a character in both texts and
            // only the rest needs folding.
            return FoldCase(a.substr(i)) == FoldCase(b.substr(i));
        }
        if (UpperAscii(x) != UpperAscii(y)) {
            return false;
        }
    }
    return a.size() == b.size();
}

std::uint32_t HashFolded(std::string_view text)
{
    std::uint32_t hash = kFnvOffset;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            // These are the bytes FoldCase would give for the whole text, so the place where the
            // ASCII path stops does not alter the hash.
            for (const char c : FoldCase(text.substr(i))) {
                hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
            }
            return hash;
        }
        hash = (hash ^ static_cast<unsigned char>(UpperAscii(text[i]))) * kFnvPrime;
    }
    return hash;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The size test comes first because std::equal reads a.size() bytes from b without checking
    // its end.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}
