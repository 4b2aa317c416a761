#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The shared libraries a program or library loads, as the system's loader resolves them.

// Soname → the file it resolves to, for the whole closure of the file's dependencies (what `ldd` lists).
// BundleError when ldd cannot read the file or a library is not found.
std::map<std::string, std::filesystem::path> ResolvedLibraries(const std::filesystem::path& file);

// Whether the library belongs to what every player's desktop already has and must come from the player's
// own system: the C library and its loader, which must match the kernel's and each other, and the GL,
// EGL and fontconfig libraries, which must match the player's graphics driver and font setup.
bool IsPlayerSystemLibrary(const std::string& soname);

// Libraries that a bundled library opens by name at run time, beside itself, so that ldd never lists them:
// NSS's crypto token and its root certificates, without which the web engine's TLS does not start, and
// OpenSSL's TLS library, without which Qt's own https does not.
const std::map<std::string, std::vector<std::string>>& LibraryCompanions();
