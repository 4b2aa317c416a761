/*
 * Turns a folder of files into a JSON array with one object per regular file. Input is checked
 * first: the folder, the scheme of the base address, the class names and the rules; a bad one
 * throws UpdateListError before a digest is computed. Paths are kept relative to the folder with
 * forward slashes, the form in which rules are matched and addresses built, and become backslashed
 * just for the Path field.
 */
#include "updatelist/UpdateList.h"

#include "support/Digests.h"
#include "trust/Sha256.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Bytes of 0x80 and up pass through unchanged, so UTF-8 text stays UTF-8. The unsigned cast
// matters: where char is signed those bytes are negative and would be escaped as control
// characters.
std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Each path segment percent-encoded (RFC 3986 unreserved characters stay).
std::string AddressOf(const std::string& relative)
{
    std::string out;
    for (const char c : relative) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            // Three characters and the terminator fill the buffer exactly: a space becomes %20.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// The slash after the prefix keeps a rule to whole path segments: "Data" covers "Data/items.dat"
// but not "Database/a.dat". The size test comes first so that the index stays inside the string.
bool Covers(const std::string& rule, const std::string& relative)
{
    return relative == rule || (relative.size() > rule.size() && relative.compare(0, rule.size(), rule) == 0 &&
                                relative[rule.size()] == '/');
}

// Brings a rule to the form of the listed paths, so "\Data\" becomes "Data".
std::string Trimmed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    while (!path.empty() && path.front() == '/') {
        path.erase(path.begin());
    }
    return path;
}

} // namespace

void CheckDownType(const std::string& name)
{
    if (name != "dtSystem" && name != "dtBackground" && name != "dtDownIfNeed") {
        throw UpdateListError("unknown update class \"" + name + "\" (dtSystem, dtBackground or dtDownIfNeed)");
    }
}

std::string MakeUpdateList(const UpdateListOptions& options)
{
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a missing folder gets the same
    // message as a plain file.
    if (!fs::is_directory(options.folder, error)) {
        throw UpdateListError("not a folder: " + options.folder.string());
    }
    if (options.baseUrl.rfind("https://", 0) != 0 && options.baseUrl.rfind("http://", 0) != 0) {
        throw UpdateListError("the base address must start with https:// (or http://): " + options.baseUrl);
    }
    CheckDownType(options.defaultDownType);
    std::vector<DownTypeRule> rules;
    for (const DownTypeRule& rule : options.rules) {
        CheckDownType(rule.downType);
        rules.push_back({Trimmed(rule.path), rule.downType});
    }

    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), options.folder).generic_string());
        }
    }
    // Directory iteration has no specified order; sorting gives the same list for the same files.
    std::sort(files.begin(), files.end());
    // A rule that covers no file stops the run, so a mistyped path is reported rather than
    // ignored.
    for (const DownTypeRule& rule : rules) {
        if (std::none_of(files.begin(), files.end(), [&rule](const std::string& f) { return Covers(rule.path, f); })) {
            throw UpdateListError("no file below the folder is named by \"" + rule.path + "\"");
        }
    }

    std::string base = options.baseUrl;
    // back() needs a non-empty string, which the scheme check above ensures.
    if (base.back() != '/') {
        base += '/';
    }
    std::string out = "[";
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& relative = files[i];
        const size_t slash = relative.rfind('/');
        std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
        // "Data/UI/a.png" gives the folder "Data\UI" and the name "a.png"; a file directly in the
        // folder gets an empty Path.
        std::replace(folder.begin(), folder.end(), '/', '\\');
        const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        std::string downType = options.defaultDownType;
        size_t longest = 0;
        for (const DownTypeRule& rule : rules) {
            // For "Data/items.dat" the rule "Data" scores 5 and "Data/items.dat" scores 15, so the
            // second decides in either order. With two rules for the same path the earlier one
            // stands, as the comparison is strict.
            if (Covers(rule.path, relative) && rule.path.size() + 1 > longest) {
                longest = rule.path.size() + 1;
                downType = rule.downType;
            }
        }
        out += i == 0 ? "\n" : ",\n";
        // The class is written without JsonString because CheckDownType has limited it to three
        // plain names.
        out += "  {\"Url\": " + JsonString(base + AddressOf(relative)) +
               ", \"Code\": " + JsonString(MD5OfFile((options.folder / relative).string())) +
               ", \"Sha256\": " + JsonString(Sha256Hex(Sha256OfFile((options.folder / relative).string()))) +
               ", \"Path\": " + JsonString(folder) + ", \"FileName\": " + JsonString(name) +
               ", \"DownKind\": \"dkHttp\", \"DownType\": \"" + downType + "\"}";
    }
    return out + "\n]\n";
}
