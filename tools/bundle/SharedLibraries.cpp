#include "bundle/SharedLibraries.h"

#include "bundle/BundleError.h"
#include "platform/posix/ChildProgram.h"

#include <array>
#include <sstream>
#include <vector>

namespace {

constexpr int kLddTimeoutMs = 60'000;

// The sonames, without their version suffix, that the player's system provides.
constexpr std::array kPlayerSystemLibraries{
    // The C library, its loader and its parts.
    "ld-linux-x86-64.so", "ld-linux.so", "ld-linux-aarch64.so", "libc.so", "libm.so", "libpthread.so", "libdl.so",
    "librt.so", "libresolv.so", "libutil.so", "libanl.so", "libmvec.so",
    // GL and EGL through the vendor-neutral dispatch, which loads the player's driver (Debian's libgl1 and
    // libegl1; libOpenGL and libGLESv2 are separate packages that a desktop may lack, so they are carried).
    "libGL.so", "libEGL.so", "libGLX.so", "libGLdispatch.so",
    // Fonts as the player's system has them configured.
    "libfontconfig.so", "libfreetype.so"};

std::string WithoutVersion(const std::string& soname)
{
    const auto at = soname.find(".so");
    return at == std::string::npos ? soname : soname.substr(0, at + 3);
}

} // namespace

std::map<std::string, std::filesystem::path> ResolvedLibraries(const std::filesystem::path& file)
{
    const auto output = platform::child::RunForOutput({"ldd", file.string()}, kLddTimeoutMs);
    if (!output) {
        throw BundleError("ldd cannot read " + file.string() + " (not a dynamically linked program or library?)");
    }
    std::map<std::string, std::filesystem::path> libraries;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        // "\tlibQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x...)"; the loader and the
        // kernel's virtual library have no "=>" and are not files to carry.
        const auto arrow = line.find(" => ");
        if (arrow == std::string::npos) {
            continue;
        }
        const auto nameStart = line.find_first_not_of(" \t");
        const std::string soname = line.substr(nameStart, arrow - nameStart);
        std::string target = line.substr(arrow + 4);
        if (target.rfind("not found", 0) == 0) {
            throw BundleError(file.string() + " needs " + soname + ", which this system does not have");
        }
        const auto address = target.rfind(" (0x");
        if (address != std::string::npos) {
            target.resize(address);
        }
        libraries.emplace(soname, target);
    }
    return libraries;
}

bool IsPlayerSystemLibrary(const std::string& soname)
{
    const std::string stem = WithoutVersion(soname);
    for (const char* library : kPlayerSystemLibraries) {
        if (stem == library) {
            return true;
        }
    }
    return false;
}

const std::map<std::string, std::vector<std::string>>& LibraryCompanions()
{
    static const std::map<std::string, std::vector<std::string>> companions{
        {"libnss3.so", {"libsoftokn3.so", "libfreeblpriv3.so", "libfreebl3.so", "libnssckbi.so", "libnssdbm3.so"}},
        // Qt's TLS plugin opens OpenSSL's TLS half by name; the launcher links only the crypto half.
        {"libcrypto.so.3", {"libssl.so.3"}}};
    return companions;
}
