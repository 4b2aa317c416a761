#include "platform/AtomicFile.h"
#include "platform/DesktopShortcut.h"
#include "platform/posix/ChildProgram.h"
#include "platform/posix/XdgFolders.h"

#include <sys/stat.h>

#include <stdexcept>

// The shortcut is an XDG desktop entry: in the desktop folder (where the player looks) and in the user's
// applications folder (so that the desktop's menu lists the game), executable and, where GNOME asks for
// it, marked trusted.
namespace platform {
namespace {

constexpr int kHelperTimeoutMs = 3000;

// The name as a file name: no folder parts, no hidden file.
std::string EntryFileName(const std::string& fileName)
{
    std::string name;
    for (const char c : fileName) {
        name.push_back(c == '/' || c == '\0' ? '_' : c);
    }
    if (name.empty() || name.front() == '.') {
        name.insert(name.begin(), '_');
    }
    return name + ".desktop";
}

// A value of type string: backslash, line breaks and tabs escaped.
std::string StringValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\r':
            value += "\\r";
            break;
        case '\t':
            value += "\\t";
            break;
        default:
            value.push_back(c);
        }
    }
    if (!value.empty() && value.front() == ' ') {
        value.replace(0, 1, "\\s");
    }
    return value;
}

// One argument of the Exec key: quoted whole, with '"', '`', '$' and '\' escaped inside the quotes and '%'
// doubled (field codes); the string escapes of the key's value apply on top.
std::string ExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted.push_back('\\');
        }
        if (c == '%') {
            quoted.push_back('%');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return StringValue(quoted);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string EntryText(const std::string& targetFile, const std::string& shownName)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           StringValue(shownName) + "\nComment=" + StringValue(shownName) + "\nExec=" + ExecArgument(targetFile) +
           "\nPath=" + StringValue(FolderOf(targetFile)) + "\nTerminal=false\nCategories=Game;\n";
}

bool Exists(const std::string& path)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0;
}

bool WriteEntry(const std::string& path, const std::string& text)
{
    try {
        ReplaceFileContents(path, text);
    } catch (const std::runtime_error&) {
        return false;
    }
    return chmod(path.c_str(), 0755) == 0;
}

} // namespace

std::string DesktopFolder()
{
    const std::string home = xdg::HomeFolder();
    // xdg-user-dir answers the home folder itself when no desktop folder is configured.
    if (const auto answer = child::RunForOutput({"xdg-user-dir", "DESKTOP"}, kHelperTimeoutMs)) {
        std::string folder = *answer;
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '/')) {
            folder.pop_back();
        }
        if (!folder.empty() && folder.front() == '/' && folder != home) {
            return folder + "/";
        }
    }
    return home.empty() ? std::string() : home + "/Desktop/";
}

ShortcutResult CreateDesktopShortcut(const std::string& targetFile, const std::string& shownName,
                                     const std::string& fileName)
{
    const std::string entryFile = EntryFileName(fileName);
    const std::string text = EntryText(targetFile, shownName);

    const std::string dataHome = xdg::DataHome();
    if (!dataHome.empty()) {
        const std::string applications = dataHome + "/applications";
        if (xdg::MakeFolders(applications) && !Exists(applications + "/" + entryFile)) {
            WriteEntry(applications + "/" + entryFile, text);
        }
    }

    const std::string desktop = DesktopFolder();
    if (desktop.empty() || !xdg::MakeFolders(desktop.substr(0, desktop.size() - 1))) {
        return ShortcutResult::kFailed;
    }
    const std::string path = desktop + entryFile;
    if (Exists(path)) {
        return ShortcutResult::kAlreadyPresent;
    }
    if (!WriteEntry(path, text)) {
        return ShortcutResult::kFailed;
    }
    // GNOME starts a desktop entry from the desktop only once it is marked trusted; elsewhere this fails
    // quietly and changes nothing.
    if (!child::FindOnPath("gio").empty()) {
        child::RunForOutput({"gio", "set", path, "metadata::trusted", "true"}, kHelperTimeoutMs);
    }
    return ShortcutResult::kCreated;
}

} // namespace platform
