#pragma once

#include "common/ScopedEnvironment.h"

#include <filesystem>
#include <memory>
#include <string>

// Points the user's folders (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME) into a folder of the test
// for the life of the object, so that what the launcher remembers for the machine, its desktop shortcut, its
// menu entry, its settings file and its log land there and never in the real home folder.
class PrivateUserFolders
{
public:
    explicit PrivateUserFolders(const std::filesystem::path& folder);

    const std::filesystem::path& Home() const { return home_; }
    std::filesystem::path ConfigHome() const { return home_ / ".config"; }
    std::filesystem::path DataHome() const { return home_ / ".local" / "share"; }
    std::filesystem::path StateHome() const { return home_ / ".local" / "state"; }
    // Where the settings file and the log go.
    std::filesystem::path StateFolder() const { return StateHome() / "Vrenn"; }
    // Where the shortcut goes when no desktop folder is configured.
    std::filesystem::path Desktop() const { return home_ / "Desktop"; }

private:
    std::filesystem::path home_;
    ScopedEnvironment homeVariable_;
    ScopedEnvironment configVariable_;
    ScopedEnvironment dataVariable_;
    ScopedEnvironment stateVariable_;
};
