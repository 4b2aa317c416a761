/*
 * Derives the user's folders from one home folder; home_ must stay declared before the variables,
 * because their initialisers read it.
 */
#include "common/PrivateUserFolders.h"

PrivateUserFolders::PrivateUserFolders(const std::filesystem::path& folder)
    : home_(folder / "home"), homeVariable_("HOME", home_.c_str()),
      configVariable_("XDG_CONFIG_HOME", (home_ / ".config").c_str()),
      dataVariable_("XDG_DATA_HOME", (home_ / ".local" / "share").c_str()),
      stateVariable_("XDG_STATE_HOME", (home_ / ".local" / "state").c_str())
{
    std::filesystem::create_directories(home_);
}
