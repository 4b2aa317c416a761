#pragma once

#include <string>

// Folders of the running process and the user. Every folder text ends with the path delimiter, so that a
// file name can be appended directly and two folders compare as plain texts. Texts are UTF-8.
namespace platform {

// The path delimiter of the operating system ('/' or '\\').
char PathDelimiter();

// Full path of the running executable file; empty when the system cannot tell.
std::string ExecutablePath();
// The folder of the running executable file.
std::string ExecutableFolder();

// The user's temporary folder: TMPDIR, else /tmp; on Windows the system's choice (TMP, TEMP, the profile).
std::string TempFolder();

// The user's own folder for what the launcher keeps between runs (the settings file, the log, what must not
// go back in time): $XDG_STATE_HOME/Vrenn/, else ~/.local/state/Vrenn/. It lasts across reboots, unlike the
// temporary folder, and is closed to other users: made with mode 0700 (missing parents too), and an existing
// one of this user that others may enter is closed again. One that belongs to another user, or is no folder,
// is refused: std::runtime_error says why, as it does when there is no home folder to put it in. On Windows
// the user's temporary folder, where the launcher has always kept these files (it lies in the user's
// profile, closed to other users).
std::string StateFolder();

// The current folder of the process; empty when it cannot be read (for example when it was removed).
std::string CurrentFolder();
// Makes `folder` the current folder; false when the system refuses.
bool SetCurrentFolder(const std::string& folder);

// A folder private to the logged-on user for local rendezvous files (locks, sockets): XDG_RUNTIME_DIR when
// it is set and usable, otherwise a folder of our own under /tmp, created with mode 0700 and accepted only
// when it is a real folder owned by this user. Throws std::runtime_error when no safe folder exists. On
// Windows, which needs no rendezvous files, the temporary folder in the user's profile.
std::string RuntimeFolder();

} // namespace platform
