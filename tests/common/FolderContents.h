#pragma once

#include <filesystem>
#include <map>
#include <string>

// Every file below the folder (its path relative to the folder, with "/") and its bytes: what a test compares
// to see that a step left a folder alone, or wrote exactly these files.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);
