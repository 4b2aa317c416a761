#pragma once

#include <cstdint>
#include <string>

// The names of the temporary files a file replacement writes beside its target: "<name>.tmp<pid>-<n>".
// The writer's process number in the name lets a later write find and remove what a killed writer left.
namespace platform {

std::string TemporaryFileName(const std::string& path, std::uint32_t processId, unsigned counter);

// The process that wrote the temporary file `entry` of the target file named `name`, or 0 when `entry`
// is not one of those names.
std::uint32_t WriterOfTemporaryFile(const std::string& entry, const std::string& name);

} // namespace platform
