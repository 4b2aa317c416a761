#pragma once

#include <string>

// The description and version texts a program file carries about itself: the "FileDescription" and
// "FileVersion" strings of a Windows version resource (first translation), or the launcher's own ELF note
// (see ExecutableNote.h). Texts are UTF-8.
namespace platform {

struct FileVersionStrings
{
    std::string description;
    std::string version;
};

// Both texts of the file; empty texts when the file cannot be read, carries neither or is damaged.
FileVersionStrings ReadFileVersionStrings(const std::string& path);

} // namespace platform
