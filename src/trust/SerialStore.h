#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The highest serial the launcher has accepted for each signed document address of its title, so that an
// older signed document (a replay) is refused. Kept in one file of the caller's private folder, named
// after the title, written whole and atomically (mode 0600), so that a crash leaves the old file or the
// new one. Serials only ever rise. Shared by the threads that fetch documents.
class SerialStore
{
public:
    // Reads nothing yet: call Load. Without a folder (the user's private folder cannot be used) the serials
    // are kept in memory only, for this run.
    SerialStore(std::string folder, std::string_view title);

    // The folder + the title (characters a file name cannot hold replaced by "_") + ".serials".
    static std::string FilePath(std::string_view folder, std::string_view title);

    // Reads the file. A missing file is an empty store (the first start of this title). Returns why
    // lines were skipped (a damaged or foreign file: its readable lines are kept), empty when all read.
    std::string Load();

    // The highest serial accepted for the address; nothing before the first.
    std::optional<std::int64_t> Highest(std::string_view address) const;

    // Raises the address's serial when `serial` is higher and writes the file. Throws std::runtime_error
    // naming the file when it cannot be written; the new serial is kept in memory all the same.
    void Record(std::string_view address, std::int64_t serial);

    const std::string& Path() const { return path_; }

private:
    void Write() const;

    std::string path_;
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t, std::less<>> highest_;
};
