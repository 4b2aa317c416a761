#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {
namespace {

constexpr UINT kCodePage = deployment::kAnsiCodePage;

// A code page of at most two bytes a character has nothing for the characters beyond the 16-bit plane;
// each of them is one "?", not one for either half of its surrogate pair.
bool HasOnlyTheBasicPlane()
{
    static const bool basic = [] {
        CPINFO info{};
        return ::GetCPInfo(kCodePage, &info) != 0 && info.MaxCharSize <= 2;
    }();
    return basic;
}

std::wstring OneQuestionMarkPerSupplementaryCharacter(std::wstring wide)
{
    std::wstring result;
    result.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            ++i;
            result.push_back(L'?');
        } else {
            result.push_back(c);
        }
    }
    return result;
}

// Decodes one character of the code page; U+FFFD when the bytes are not one.
std::wstring DecodeCharacter(const char* bytes, int length)
{
    wchar_t wide[2];
    const int count = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    return count > 0 ? std::wstring(wide, static_cast<size_t>(count)) : std::wstring(1, L'\xFFFD');
}

// The slow way for text with invalid bytes: character by character, so that each invalid one becomes
// U+FFFD and the text around it survives.
std::wstring DecodeEachCharacter(std::string_view ansi)
{
    std::wstring wide;
    size_t i = 0;
    while (i < ansi.size()) {
        const bool lead = ::IsDBCSLeadByteEx(kCodePage, static_cast<BYTE>(ansi[i])) != 0;
        const size_t length = lead && i + 1 < ansi.size() ? 2 : 1;
        wide += lead && length == 1 ? std::wstring(1, L'\xFFFD')
                                    : DecodeCharacter(ansi.data() + i, static_cast<int>(length));
        i += length;
    }
    return wide;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8)
{
    std::wstring wide = win32::Widen(utf8);
    if (wide.empty()) {
        return {};
    }
    if (HasOnlyTheBasicPlane()) {
        wide = OneQuestionMarkPerSupplementaryCharacter(std::move(wide));
    }
    // No best fit: a look-alike (a full-width solidus for "/") must not turn into a character with a
    // meaning of its own in a path or a command.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int inLength = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(kCodePage, flags, wide.data(), inLength, nullptr, 0, "?", nullptr);
    std::string ansi(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(kCodePage, flags, wide.data(), inLength, ansi.data(), length, "?", nullptr);
    return ansi;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    if (ansi.empty()) {
        return {};
    }
    const int inLength = static_cast<int>(ansi.size());
    const int length = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, ansi.data(), inLength, nullptr, 0);
    if (length <= 0) {
        return win32::Narrow(DecodeEachCharacter(ansi));
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, ansi.data(), inLength, wide.data(), length);
    return win32::Narrow(wide);
}

} // namespace platform
