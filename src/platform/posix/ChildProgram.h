#pragma once

#include <optional>
#include <string>
#include <vector>

// Small helpers for running other programs without a shell.
namespace platform::child {

// The full path of an executable file of that name in a folder of PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// Runs the program (searched on PATH) with the arguments, its standard input and error on /dev/null, and
// gives what it wrote to standard output; nothing when it could not start, failed, or did not end within
// the time (it is then killed).
std::optional<std::string> RunForOutput(const std::vector<std::string>& argv, int timeoutMs);

} // namespace platform::child
