/*
 * Maps each address to its highest serial in memory and mirrors the map to one text file. Load
 * replaces the map with what the file holds, Highest answers from the map alone, and Record raises
 * an entry and then rewrites the whole file through Write. Load therefore has to come before the
 * first Record, or the entries still on disk would be overwritten by a map that lacks them. The
 * mutex guards the map, and addresses are escaped on the way out and decoded on the way in.
 */
#include "trust/SerialStore.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader =
    "# Highest serial of every signed document of this launcher; written by the launcher.";

fs::path PathOfUtf8(const std::string& utf8)
{
    // The char8_t string tells the path that its bytes are UTF-8; a plain std::string would be
    // read in the platform's narrow encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// One line per address: "<serial> <address>". Line ends and "%" in an address are written as %XX, so that
// every address fits one line and reads back the same.
std::string EscapeAddress(std::string_view address)
{
    std::string escaped;
    for (const char c : address) {
        // Unsigned, because a UTF-8 byte of 0x80 or more is negative in a signed char: it would
        // pass the test below 0x20 and index kDigits out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            escaped += '%';
            // "%" is byte 0x25 and becomes "%25"; a line feed becomes "%0A".
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> UnescapeAddress(std::string_view text)
{
    std::string address;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            address += text[i];
            continue;
        }
        if (text.size() - i < 3) {
            return std::nullopt;
        }
        unsigned value = 0;
        // from_chars is content with a single digit, so "%4G" yields 4 with its end one short; the
        // test of the end refuses it.
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) {
            return std::nullopt;
        }
        address += static_cast<char>(value);
        // Steps over the two digits; the loop's own increment passes the "%".
        i += 2;
    }
    return address;
}

} // namespace

// An empty folder must not reach FilePath, which would give a name in the working directory. The
// empty path_ is the mark by which Load and Write leave the disk alone.
SerialStore::SerialStore(std::string folder, std::string_view title)
    : path_(folder.empty() ? std::string() : FilePath(folder, title))
{}

std::string SerialStore::FilePath(std::string_view folder, std::string_view title)
{
    std::string name(title);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    return path + name + ".serials";
}

std::string SerialStore::Load()
{
    if (path_.empty()) {
        return {};
    }
    std::ifstream file(PathOfUtf8(path_), std::ios::binary);
    const std::lock_guard lock(mutex_);
    // Cleared before the open test, so a missing file leaves an empty map and not the previous
    // one.
    highest_.clear();
    if (!file.is_open()) {
        return {};
    }
    int skipped = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first space alone divides the line, so "7 a b" is serial 7 for the address "a b".
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            ++skipped;
            continue;
        }
        std::int64_t serial = -1;
        const auto [end, error] = std::from_chars(line.data(), line.data() + space, serial);
        const auto address = UnescapeAddress(std::string_view(line).substr(space + 1));
        if (error != std::errc() || end != line.data() + space || serial < 0 || !address) {
            ++skipped;
            continue;
        }
        // A new address starts at 0, and of duplicate lines the higher serial stays: 5 followed by
        // 3 leaves 5.
        auto& highest = highest_[*address];
        highest = std::max(highest, serial);
    }
    if (skipped == 0) {
        return {};
    }
    return std::to_string(skipped) + " unreadable line(s) in " + path_ + " were skipped";
}

std::optional<std::int64_t> SerialStore::Highest(std::string_view address) const
{
    const std::lock_guard lock(mutex_);
    const auto it = highest_.find(address);
    if (it == highest_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void SerialStore::Record(std::string_view address, std::int64_t serial)
{
    const std::lock_guard lock(mutex_);
    const auto it = highest_.find(address);
    // An equal serial returns here too, so accepting the same document again costs no write.
    if (it != highest_.end() && it->second >= serial) {
        return;
    }
    highest_[std::string(address)] = serial;
    Write();
}

// Called with mutex_ held by Record; taking it here as well would deadlock, since std::mutex is
// not recursive.
void SerialStore::Write() const
{
    if (path_.empty()) {
        return;
    }
    std::ostringstream text;
    text << kHeader << '\n';
    for (const auto& [address, serial] : highest_) {
        text << serial << ' ' << EscapeAddress(address) << '\n';
    }
    const fs::path path = PathOfUtf8(path_);
    std::error_code error;
    if (!fs::exists(path, error)) {
        // Made private before anything is in it; the atomic replacement keeps a file's permission bits.
        std::ofstream(path, std::ios::binary).close();
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
    }
    platform::ReplaceFileContents(path_, text.str());
}
