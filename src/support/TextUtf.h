#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 without loss for valid text; an invalid sequence becomes U+FFFD (an unpaired
// surrogate, too, when going to UTF-8).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
