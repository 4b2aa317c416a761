#pragma once

#include "platform/AppendFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A log file that never grows past a limit: when the next lines would pass it, the file becomes
// "<path>.1", an older "<path>.1" becomes "<path>.2" and so on, the oldest beyond the number of files to
// keep goes, and a new file is started. Files break only between lines; a single line longer than the
// limit gets a file of its own.
class RotatingLogFile
{
public:
    // Opens (appends to) the file at `path` (UTF-8). `files` counts every file kept, the current one included.
    // Throws std::runtime_error when it cannot be opened.
    RotatingLogFile(std::string path, std::uint64_t limit, int files);

    // Appends whole lines (each ending in "\n"). Throws std::runtime_error when they cannot be written;
    // a rotation that fails leaves the lines in the current file, which then goes past the limit.
    void Append(std::string_view lines);

    // "<path>.<n>": the n-th older file (1 the newest of them); 0 gives the current file.
    std::string FileName(int n) const;

private:
    void Rotate();

    std::string path_;
    std::uint64_t limit_;
    int files_;
    std::unique_ptr<AppendFile> file_;
};

} // namespace platform
