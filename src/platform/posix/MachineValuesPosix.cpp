#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/MachineValues.h"
#include "platform/posix/XdgFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// The machine values live in one INI file, "Vrenn/registry.ini" under the user's XDG config folder: one
// section per key path, one "name=value" line per value. Names and values are escaped (\xHH) where they
// hold a backslash, "=", a bracket or a control character, so that any text survives a round trip.
namespace platform {
namespace {

struct Section
{
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
};

// Empty when there is no config folder; MakeFolders refuses an empty path, so both public
// functions stop there.
std::string StoreFolder()
{
    const std::string config = xdg::ConfigHome();
    return config.empty() ? std::string() : config + "/Vrenn";
}

std::string Escape(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned byte keeps characters from 0x80 up out of the first test, so UTF-8 text is
        // written as it stands. A line feed becomes \x0A and "=" becomes \x3D, so neither can end
        // a line or split it early.
        if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '=' || c == '[' || c == ']') {
            escaped += "\\x";
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0xF]);
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string Unescape(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Both hex digits must be there and be consumed: "\x3D" gives "=", while "\x3G" stops
        // after one digit and is kept letter by letter.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16).ptr == text.data() + i + 4) {
            plain.push_back(static_cast<char>(value));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

std::vector<Section> Load(const std::string& path)
{
    std::vector<Section> sections;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // Accepts files with CRLF line ends; a carriage return that belongs to a value is stored
        // as \x0D and is not lost here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Headers are tested first. Escape hides brackets in names, so a value line written by
        // Text cannot pass for a header. Value lines before the first header are dropped, having
        // no section to go to.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({Unescape(line.substr(1, line.size() - 2)), {}});
        } else if (const auto equals = line.find('='); equals != std::string::npos && !sections.empty()) {
            sections.back().values.emplace_back(Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
        }
    }
    return sections;
}

std::string Text(const std::vector<Section>& sections)
{
    std::string text;
    // Appended piece by piece, without a temporary per line (on a temporary, GCC 12 warns of an overlapping
    // copy that cannot happen).
    for (const Section& section : sections) {
        text += '[';
        text += Escape(section.key);
        text += "]\n";
        for (const auto& [name, value] : section.values) {
            text += Escape(name);
            text += '=';
            text += Escape(value);
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

// The whole text must be one number in the 32-bit signed range: "-5" passes, while "", "+5", " 5",
// "5a" and "2147483648" give nullopt.
std::optional<long long> DecimalInteger(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || ptr != end || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return value;
}

// Holds the store's lock file for the time of one change, so that two launchers never lose each other's
// values.
class StoreLock
{
public:
    explicit StoreLock(const std::string& folder)
        : fd_(open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0) {
            // Waits until another holder lets go; closing the descriptor in the destructor
            // releases the lock.
            flock(fd_, LOCK_EX);
        }
    }
    ~StoreLock()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_;
};

} // namespace

// Returns nullopt only when the store folder cannot be made; a value that is absent, or an integer
// that does not parse, comes back as empty text.
std::optional<std::string> ReadMachineValue(const std::string& keyPath, const std::string& valueName,
                                            MachineValueKind kind)
{
    const std::string folder = StoreFolder();
    if (!xdg::MakeFolders(folder)) {
        return std::nullopt;
    }
    for (const Section& section : Load(folder + "/registry.ini")) {
        if (!SameAsciiName(section.key, keyPath)) {
            continue;
        }
        for (const auto& [name, value] : section.values) {
            if (!SameAsciiName(name, valueName)) {
                continue;
            }
            if (kind == MachineValueKind::kInteger) {
                const auto number = DecimalInteger(value);
                // Gives the number in its plain form, so a stored "007" is read as "7".
                return number ? std::to_string(*number) : std::string();
            }
            return value;
        }
    }
    return std::string();
}

bool WriteMachineValue(const std::string& keyPath, const std::string& valueName, MachineValueKind kind,
                       const std::string& text)
{
    std::string value = text;
    if (kind == MachineValueKind::kInteger) {
        // Refuses a bad integer before the folder, the lock or the file is touched.
        const auto number = DecimalInteger(text);
        if (!number) {
            return false;
        }
        value = std::to_string(*number);
    }
    const std::string folder = StoreFolder();
    if (!xdg::MakeFolders(folder)) {
        return false;
    }
    // Must come before Load and last until the file is replaced; otherwise a change written by
    // another launcher in between would be overwritten with the older sections.
    const StoreLock lock(folder);
    const std::string path = folder + "/registry.ini";
    std::vector<Section> sections = Load(path);
    Section* section = nullptr;
    for (Section& candidate : sections) {
        if (SameAsciiName(candidate.key, keyPath)) {
            section = &candidate;
            break;
        }
    }
    if (section == nullptr) {
        // The pointer stays valid because no section is added after this.
        section = &sections.emplace_back(Section{keyPath, {}});
    }
    bool replaced = false;
    for (auto& [name, old] : section->values) {
        if (SameAsciiName(name, valueName)) {
            // Only the value changes; the name keeps its stored spelling and its place in the
            // file.
            old = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        section->values.emplace_back(valueName, value);
    }
    try {
        ReplaceFileContents(path, Text(sections));
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

} // namespace platform
