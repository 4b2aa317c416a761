#pragma once

#include <string>
#include <string_view>

// Conversion between UTF-8 and the system ANSI code page of the game's players (a deployment setting,
// GBK by default). Short texts of the binary records, the settings file without a byte-order mark and
// the login-server connection use that code page.
namespace platform {

// Characters that the code page cannot represent become "?", as the system conversion does.
std::string Utf8ToAnsi(std::string_view utf8);

// Bytes that are not valid in the code page become U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);

} // namespace platform
