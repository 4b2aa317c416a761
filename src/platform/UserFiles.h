#pragma once

#include <string>

// Files the launcher reads only when they are the user's own. Folders shared with other users (the
// temporary folder on Linux) may hold a file of the same name that someone else put there first; reading
// it would hand the launcher their settings.
namespace platform {

enum class FileOwner
{
    Missing, // nothing at the path
    User,    // a regular file of the logged-on user
    Other,   // anything else: another user's file, a link, a folder, a device
};

// Who the file at `path` (UTF-8) belongs to; a link is not followed. On Windows every regular file counts as
// the user's: the launcher's files there lie in the user's profile, which other users cannot enter, and a
// file written by an elevated copy of the launcher belongs to the administrators, not to the user.
FileOwner OwnerOf(const std::string& path);

// Reads the whole file when it is the user's (as OwnerOf tells), checked on the opened file itself so that
// nothing can be swapped in between; otherwise `bytes` is left empty. Throws std::runtime_error naming the
// file when the user's own file cannot be read.
FileOwner ReadUserFile(const std::string& path, std::string& bytes);

} // namespace platform
