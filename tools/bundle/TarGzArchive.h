#pragma once

#include <filesystem>

// Writes `archive` (a .tar.gz) holding the folder `folder` under its own name, with every file's
// permission bits, so that `tar xzf` gives back the folder as it is. Written beside and renamed into place:
// the archive is whole or absent. BundleError when a file cannot be read or the archive written.
void WriteTarGz(const std::filesystem::path& folder, const std::filesystem::path& archive);
