#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The launcher's log in a file as well: every line of the debug log (platform/DebugLog.h), as it appears
// there, also goes to a file that players can send when something goes wrong. The file is written on a
// thread of its own, so that a slow disk never holds up the window; when it cannot keep up, lines are
// dropped from the file (never from the debug output) and a line in the file says how many. Programs that
// never start the file (the operator tools) keep their log on the debug output alone.
namespace platform {

// A log file goes to "<name>.1" when it reaches this size; the files kept, the current one included.
inline constexpr std::uint64_t kLogFileLimit = 1024 * 1024;
inline constexpr int kLogFilesKept = 5;
// What may wait for the file's thread.
inline constexpr std::size_t kLogQueueCapacity = 4 * 1024 * 1024;

// From now on lines are held until the file is started (its name is not known yet).
void HoldLogLines();

// Opens the log file at `path` (UTF-8; appends to what is there, readable by its owner alone), writes the
// held lines into it and then every later line. False, with the reason in `error`, when it cannot be
// opened: the held lines are dropped and the log stays on the debug output alone.
bool StartLogFile(const std::string& path, std::string& error);

// Writes what is still queued and closes the file; later lines go to the debug output alone. At the end of
// the program.
void StopLogFile();

// The debug log's hand-over: one whole line, as written to the debug output.
void ForwardToLogFile(std::string_view line);

} // namespace platform
