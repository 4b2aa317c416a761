#pragma once

#include <string>

namespace platform {

// Lets the program accept connections through the system firewall under the rule name, replacing an earlier
// rule for the same program. Every error is swallowed: the launcher works without it. Nothing to do where
// the firewall asks no program-level permission (Linux).
void AuthorizeInFirewall(const std::string& ruleName, const std::string& programPath);

} // namespace platform
