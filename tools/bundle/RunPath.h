#pragma once

#include <filesystem>
#include <string>

// The run paths of ELF files, read and written with patchelf: a bundled file finds its libraries relative
// to itself ($ORIGIN), wherever the player unpacks the bundle.

// The file's DT_RUNPATH (or DT_RPATH), empty when it has none. BundleError when patchelf cannot read it.
std::string ReadRunPath(const std::filesystem::path& file);

// Sets the file's run path. BundleError when patchelf fails.
void SetRunPath(const std::filesystem::path& file, const std::string& runPath);
