#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The bytes of a text, for readers and ciphers that take bytes.
inline std::vector<std::uint8_t> BytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}
