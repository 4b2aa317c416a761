#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// XXTEA (the corrected block TEA) over the data's little-endian words plus one word holding the data
// length; the result is all words, the length word included. Empty data gives an empty result.
std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
// The inverse, for tests and tools: gives the data back, cut to the enciphered length word; nothing
// when the input is not a whole number of at least two words or the length word is out of range.
std::vector<std::uint8_t> XxteaDecrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);

// MD5 as 32 upper-case hexadecimal digits.
std::string MD5OfBytes(std::span<const std::uint8_t> bytes);
// Of the UTF-8 text converted to the ANSI code page.
std::string MD5OfText(std::string_view utf8Text);
// Of a file's bytes, read in 102,400-byte chunks; throws std::runtime_error when the file cannot be read.
std::string MD5OfFile(const std::string& path);

// 32 upper-case hexadecimal digits of a fresh random GUID.
std::string NewHexId();
