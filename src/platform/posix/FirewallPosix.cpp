#include "platform/Firewall.h"

namespace platform {

// Linux firewalls filter by port and address, not by program: there is nothing to authorise.
void AuthorizeInFirewall(const std::string&, const std::string&) {}

} // namespace platform
