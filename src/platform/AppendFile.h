#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A file of the user's that grows at its end, such as a log: readable and writable by its owner alone
// (0600; on Windows the security its folder gives it), not inherited by started programs, and readable by
// other programs while it is open (a player opens the log while the launcher runs).
class AppendFile
{
public:
    // Opens the file at `path` (UTF-8), creating it. On Linux whatever else is there under that name (a
    // link, another user's file) is replaced by a new file of ours rather than written through. Throws
    // std::runtime_error naming the file and the reason.
    explicit AppendFile(const std::string& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Writes all bytes at the end; throws std::runtime_error when the system refuses (a full disk). What was
    // written before the failure stays.
    void Append(std::string_view bytes);
    // The file's size: what it had when opened plus what was appended since.
    std::uint64_t Size() const { return size_; }

private:
    std::string path_;
    std::intptr_t handle_;
    std::uint64_t size_ = 0;
};

} // namespace platform
