#pragma once

#include <sys/types.h>

#include <string>

// The user's XDG base folders (without a trailing delimiter); empty when neither the variable nor a home
// folder gives one.
namespace platform::xdg {

std::string HomeFolder();
// XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();
// XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// XDG_STATE_HOME, else ~/.local/state.
std::string StateHome();
// Creates the folder with its missing parents (each made with `mode`, before the umask); false when it
// cannot exist.
bool MakeFolders(const std::string& folder, mode_t mode = 0755);

} // namespace platform::xdg
