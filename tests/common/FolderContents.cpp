/*
 * Reads a whole tree into a map sorted by relative path, so that two snapshots can be compared
 * with ==.
 */
#include "common/FolderContents.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders leave no entry, so an empty one does not show in the result.
        if (!entry.is_directory()) {
            std::ifstream file(entry.path(), std::ios::binary);
            contents[fs::relative(entry.path(), folder).generic_string()] =
                std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return contents;
}
