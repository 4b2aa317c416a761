#include "platform/DebugLog.h"
#include "platform/LogFile.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <string>

void DebugLog(std::string_view text)
{
    // One call per line: a debugger or a debug-output viewer shows each call as one line.
    platform::ForwardToLogFile("[Vrenn] " + std::string(text) + "\r\n");
    if (DebugOutputShown()) {
        const std::wstring line = L"[Vrenn] " + platform::win32::Widen(text);
        ::OutputDebugStringW(line.c_str());
    }
}
