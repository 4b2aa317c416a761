#pragma once

#include <string>

// The user's XDG base folders (without a trailing delimiter); empty when neither the variable nor a home
// folder gives one.
namespace platform::xdg {

std::string HomeFolder();
// XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();
// XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// Creates the folder with its missing parents (mode 0755 before the umask); false when it cannot exist.
bool MakeFolders(const std::string& folder);

} // namespace platform::xdg
