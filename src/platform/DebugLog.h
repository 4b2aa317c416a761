#pragma once

#include <string_view>

// The one diagnostic log of the launcher: "[Vrenn] " + text as one line on the system's debug output
// (OutputDebugStringW on Windows, standard error elsewhere), and the same line in the log file once the
// launcher keeps one (platform/LogFile.h). No time stamp, no buffering, nothing can fail; callable from any
// thread. Texts are UTF-8. Secrets never go in here.
void DebugLog(std::string_view text);
