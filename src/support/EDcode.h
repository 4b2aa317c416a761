#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The message text coding of the login-server connection and the micro-client channel: the base64 bit
// layout over an alphabet of our own (deployment::kCodingAlphabet, shared with the login server and the
// game client), "=" as padding. Texts on the wire are 8-bit; these functions take and give bytes in
// std::string.

// 4 * ceil(n / 3) characters; a final group of two bytes ends in "=", of one byte in "==".
std::string EncodeBytes(std::span<const std::uint8_t> bytes);
std::string EncodeBytes(std::string_view bytes);

// The inverse, never failing: a carriage return or line feed where a group would start is skipped; "="
// stands for 64 and ends its group early; a character outside the alphabet counts as 0; every output is
// taken modulo 256. A last group of fewer than four characters gives the bytes its characters complete
// (two characters one byte, three two bytes).
std::vector<std::uint8_t> DecodeBytes(std::string_view text);

// EncodeBytes of the UTF-8 bytes of a text, and DecodeBytes read as UTF-8 (an invalid sequence becomes
// U+FFFD). Empty gives empty.
std::string EncodeText(std::string_view utf8);
std::string DecodeText(std::string_view text);
