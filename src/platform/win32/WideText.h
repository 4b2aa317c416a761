#pragma once

#include <string>
#include <string_view>

// The interface speaks UTF-8, the Windows API UTF-16: the conversions between them, and system error texts.
namespace platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view wide);

// The system's text for an error code (GetLastError, HRESULT), with the number: "Access is denied. (5)".
std::string ErrorText(unsigned long code);

// The folder with a backslash at its end, so that a file name can be appended.
std::string WithBackslash(std::string folder);

} // namespace platform::win32
