#pragma once

#include "support/Xxtea.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// MD5 as 32 upper-case hexadecimal digits, most significant nibble of each byte first.
std::string MD5OfBytes(std::span<const std::uint8_t> bytes);
// Of the UTF-8 text converted to the ANSI code page (characters it lacks become "?").
std::string MD5OfText(std::string_view utf8Text);
// Of a file's bytes, read in 102,400-byte chunks while other programs may keep reading and writing it;
// throws std::runtime_error naming the file when it cannot be opened or read.
std::string MD5OfFile(const std::string& path);

// 32 upper-case hexadecimal digits of a fresh random (version 4) GUID.
std::string NewHexId();
