#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 without loss for valid text; an invalid sequence becomes U+FFFD (an unpaired
// surrogate, too, when going to UTF-8).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// One step of reading UTF-8: the sequence that starts at a byte of the text.
struct Utf8Sequence
{
    char32_t codePoint = 0; // meaningful only when `valid`
    std::size_t length = 0; // bytes taken, at least one
    bool valid = false;
};

// Reads the sequence at `at` (which must be inside the text). A well-formed sequence gives its code
// point; overlong forms, encoded surrogates, values above U+10FFFF, stray continuation bytes and
// sequences cut short are not valid, and then `length` covers the longest prefix that could still have
// begun a well-formed sequence, so that reading goes on at the byte that broke it (one U+FFFD for each
// such prefix, as the Unicode standard recommends).
Utf8Sequence ReadUtf8(std::string_view text, std::size_t at);

// Appends one code point (below U+110000, not a surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
