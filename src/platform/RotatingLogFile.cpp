#include "platform/RotatingLogFile.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 here; on Windows a plain std::string would be taken in the ANSI code page.
fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// How many bytes from the front are whole lines within `room`.
std::size_t WholeLinesWithin(std::string_view lines, std::uint64_t room)
{
    if (lines.size() <= room) {
        return lines.size();
    }
    if (room == 0) {
        return 0;
    }
    const auto end = lines.rfind('\n', static_cast<std::size_t>(room - 1));
    return end == std::string_view::npos ? 0 : end + 1;
}

std::size_t FirstLine(std::string_view lines)
{
    const auto end = lines.find('\n');
    return end == std::string_view::npos ? lines.size() : end + 1;
}

} // namespace

RotatingLogFile::RotatingLogFile(std::string path, std::uint64_t limit, int files)
    : path_(std::move(path)), limit_(limit), files_(files)
{
    if (limit_ == 0 || files_ < 1) {
        throw std::invalid_argument("a log file needs a size limit and at least one file");
    }
    file_ = std::make_unique<AppendFile>(path_);
}

std::string RotatingLogFile::FileName(int n) const
{
    return n == 0 ? path_ : path_ + "." + std::to_string(n);
}

void RotatingLogFile::Append(std::string_view lines)
{
    while (!lines.empty()) {
        if (!file_) {
            // A rotation could not open the new file: try again, or fail these lines too.
            file_ = std::make_unique<AppendFile>(path_);
        }
        const std::uint64_t size = file_->Size();
        std::size_t take = WholeLinesWithin(lines, size < limit_ ? limit_ - size : 0);
        if (take == 0 && size > 0) {
            Rotate();
            if (file_->Size() == 0) {
                continue;
            }
            // The rotation failed: the lines go where they can.
            take = lines.size();
        }
        if (take == 0) {
            take = FirstLine(lines);
        }
        file_->Append(lines.substr(0, take));
        lines.remove_prefix(take);
    }
}

void RotatingLogFile::Rotate()
{
    // Closed first: Windows renames no file that is open without sharing its deletion.
    file_.reset();
    std::error_code ignored;
    fs::remove(PathOf(FileName(files_ - 1)), ignored);
    for (int n = files_ - 2; n >= 0; --n) {
        // Each target is gone by now (removed, or renamed one step further), so nothing is renamed over.
        fs::rename(PathOf(FileName(n)), PathOf(FileName(n + 1)), ignored);
    }
    file_ = std::make_unique<AppendFile>(path_);
}

} // namespace platform
