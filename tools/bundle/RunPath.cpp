/*
 * Reads and sets the run path of an ELF file by running patchelf as a child process; both
 * functions first make sure that the tool can be found, and report failure as BundleError.
 */
#include "bundle/RunPath.h"

#include "bundle/BundleError.h"
#include "platform/posix/ChildProgram.h"

namespace {

// patchelf rewrites the whole file; the web engine's library is well over 100 MiB.
constexpr int kPatchelfTimeoutMs = 300'000;

void RequirePatchelf()
{
    if (platform::child::FindOnPath("patchelf").empty()) {
        throw BundleError("patchelf is not installed (Debian package patchelf): it sets the bundle's run paths");
    }
}

} // namespace

std::string ReadRunPath(const std::filesystem::path& file)
{
    RequirePatchelf();
    auto output = platform::child::RunForOutput({"patchelf", "--print-rpath", file.string()}, kPatchelfTimeoutMs);
    if (!output) {
        throw BundleError("patchelf cannot read the run path of " + file.string() + " (not an ELF file?)");
    }
    // The tool ends its output with a newline, which would otherwise stay on the last entry and
    // keep it from matching in an exact comparison.
    while (!output->empty() && (output->back() == '\n' || output->back() == '\r')) {
        output->pop_back();
    }
    return *output;
}

void SetRunPath(const std::filesystem::path& file, const std::string& runPath)
{
    RequirePatchelf();
    if (!platform::child::RunForOutput({"patchelf", "--set-rpath", runPath, file.string()}, kPatchelfTimeoutMs)) {
        throw BundleError("patchelf cannot set the run path of " + file.string());
    }
}
