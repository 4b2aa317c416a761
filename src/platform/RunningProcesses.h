#pragma once

#include <string>
#include <vector>

// The programs running on the machine, for the anti-cheat monitor. Texts are UTF-8.
namespace platform {

// The names of the running processes as the system shows them (on Linux each process's command name and
// the file name of its first argument, so that a Windows program under Wine shows by its own name). Those
// the user may not inspect are left out.
std::vector<std::string> RunningProcessNames();

} // namespace platform
