#pragma once

#include <string_view>

// The one diagnostic log of the launcher: "[Vrenn] " + text as one line on the system's debug output
// (OutputDebugStringW on Windows, standard error elsewhere), and the same line in the log file once the
// launcher keeps one (platform/LogFile.h). No time stamp, no buffering, nothing can fail; callable from any
// thread. Texts are UTF-8. Secrets never go in here.
void DebugLog(std::string_view text);

// Whether the lines also reach the system's debug output; on unless turned off. The log file gets them
// either way. The operator tools turn it off, since they print only what they were asked for (their
// --verbose turns it back on).
void SetDebugOutputShown(bool shown);
bool DebugOutputShown();
