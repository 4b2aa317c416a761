/*
 * Builds the name of a temporary file from path, process number and counter, and parses such a
 * name back to the process number, with 0 for no match.
 */
#include "platform/TemporaryFileNames.h"

namespace platform {

std::string TemporaryFileName(const std::string& path, std::uint32_t processId, unsigned counter)
{
    return path + ".tmp" + std::to_string(processId) + "-" + std::to_string(counter);
}

std::uint32_t WriterOfTemporaryFile(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + ".tmp";
    if (entry.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    const std::string rest = entry.substr(prefix.size());
    const auto dash = rest.find('-');
    // At most ten digits before the dash keep stoull from overflowing; "4294967296-1" passes here
    // and gives 0 below.
    if (dash == std::string::npos || dash == 0 || dash > 10 || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789") != dash ||
        rest.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
        return 0;
    }
    const unsigned long long writer = std::stoull(rest.substr(0, dash));
    return writer <= UINT32_MAX ? static_cast<std::uint32_t>(writer) : 0;
}

} // namespace platform
