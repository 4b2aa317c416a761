#pragma once

#include <string>

// A shortcut to a program on the user's desktop (a shell link on Windows; an XDG desktop entry elsewhere,
// also put into the user's applications folder so the program appears in the desktop's menu). Texts are
// UTF-8.
namespace platform {

enum class ShortcutResult
{
    kCreated,
    // A shortcut of that file name exists already and is left as it is, wherever it points.
    kAlreadyPresent,
    kFailed,
};

// The user's desktop folder, ending in the path delimiter; empty when none can be found.
std::string DesktopFolder();

// Makes a shortcut that starts the target file in the target's folder, with the target's icon. The
// shown name is what players read: the entry's name on an XDG desktop, the link's description on Windows
// (whose desktop shows the link's file name). The shortcut's file is named after `fileName` (without
// extension); characters that cannot stand in a file name are replaced there.
ShortcutResult CreateDesktopShortcut(const std::string& targetFile, const std::string& shownName,
                                     const std::string& fileName);

} // namespace platform
