#pragma once

#include <QString>

// The micro-client's own text log: one line "[<local date and time>] <text>" per call, the time in the
// launcher log's form (DateTimeText), appended to "MiniClientLog.txt" in the current folder. Levels above 3
// are not written. Callable from any thread.
void WriteMiniLog(const QString& text, int level = 1);

// Writes out the lines written so far. Lines are buffered until then (and until the buffer fills or the
// path changes).
void FlushMiniLog();

// Where the log goes from now on (tests); an empty path restores "MiniClientLog.txt".
void SetMiniLogPath(const QString& path);
