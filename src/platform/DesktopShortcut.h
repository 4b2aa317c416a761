#pragma once

#include <string>

// A shortcut to a program on the user's desktop (a shell link on Windows; an XDG desktop entry elsewhere,
// also put into the user's applications folder so the program appears in the desktop's menu). Texts are
// UTF-8.
namespace platform {

enum class ShortcutResult
{
    kCreated,
    // A shortcut of that title exists already and is left as it is, wherever it points.
    kAlreadyPresent,
    kFailed,
};

// The user's desktop folder, ending in the path delimiter; empty when none can be found.
std::string DesktopFolder();

// Makes a shortcut named after the title that starts the target file in the target's folder, with the
// title as its description and the target's icon. Characters that cannot stand in a file name are
// replaced in the shortcut's file name.
ShortcutResult CreateDesktopShortcut(const std::string& targetFile, const std::string& title);

} // namespace platform
