#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks), the carrier of the enciphered
// text forms that other programs read and write.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Decodes groups of four characters. A group ends at "=": the characters before it give their whole
// bytes (two characters give one byte, three give two) and the next group starts after the four.
// Characters outside the alphabet (line breaks, spaces, damage) are skipped as if absent, so wrapped
// text still decodes. Characters left over after the last complete group of four are ignored. Never
// fails: damaged input gives wrong bytes, as the deciphering that follows expects.
std::vector<std::uint8_t> Base64Decode(std::string_view text);
