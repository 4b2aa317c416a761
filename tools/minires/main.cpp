// launcher-minires: makes the files of the micro-client resource service from full game resources.

#include "minires/MiniResBuilder.h"
#include "trust/UtcTimestamp.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kHelp[] = R"(Usage:
  launcher-minires --input <game resources> --output <folder> [--part-size BYTES]
                   [--index-header BYTES] [--name-prefix TEXT]
                   [--serial N --expires 2027-01-31T00:00:00Z]
  launcher-minires --help

Reads every file below --input (a full copy of the game's resources) and writes into --output what a
static web server publishes for micro-client mode:

  minires.json        the resource description; its address is the launcher setting MiniURL
  <library><n>        part n of every image library (".wzl" and ".data" data files)
  <file>.z            every other file, deflated with zlib

An image library's data file is cut into parts of about --part-size bytes (default 524288, at most
64 MiB), always where an image starts. The images' offsets come from the library's index file beside
it (".wzx" for a ".wzl" library, ".idx" for a ".data" one): --index-header bytes (default 48), then one
32-bit little-endian offset into the data file per image; its name may differ from the library's in
letter case. Index files are served as plain files too.
--name-prefix is written as the description's NamePrefix: a text removed from the names the game
client asks for before they are looked up.

For a signed publication, --serial (a whole number, raised with every publication) and --expires (UTC)
are written into the description, which is then signed with launcher-sign; a launcher packed with an
operator key refuses a description without them.

Names keep their folders and letter case, with "/" between folders; each must be at most 200 bytes,
without ":", control characters or DEL. Two libraries whose names differ only in their extension or in
letter case cannot both be served. Nothing is written when the input breaks a rule of the description.

An output folder that is not empty may hold an earlier run: the description, library parts
("<name>.wzl<n>", "<name>.data<n>") and ".z" files there that this run does not write are removed.
Other files are left alone.
The exit status is 0 on success, 1 when the input is refused, 2 on a usage error.
)";

// Accepts decimal text only when strtoull consumes all of it: for "512k" it stops at the "k", so
// the result is false. The copy supplies the terminating zero that strtoull needs and a
// string_view does not promise. The "-" test is needed because strtoull would wrap "-1" to a huge
// number. `value` is overwritten even on failure, so a caller must not go on with it.
bool ParseSize(std::string_view text, std::uint64_t& value)
{
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtoull(copy.c_str(), &end, 10);
    return !copy.empty() && end != nullptr && *end == '\0' && copy[0] != '-';
}

int Usage(const std::string& problem)
{
    std::cerr << "launcher-minires: " << problem << "\nTry launcher-minires --help.\n";
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    MiniResOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (i + 1 >= argc) {
            return Usage("missing value after " + std::string(option));
        }
        const std::string_view value = argv[++i];
        if (option == "--input") {
            options.input = value;
        } else if (option == "--output") {
            options.output = value;
        } else if (option == "--part-size") {
            if (!ParseSize(value, options.partSize)) {
                return Usage("--part-size takes a number of bytes");
            }
        } else if (option == "--index-header") {
            if (!ParseSize(value, options.indexHeader)) {
                return Usage("--index-header takes a number of bytes");
            }
        } else if (option == "--name-prefix") {
            options.namePrefix = value;
        } else if (option == "--serial") {
            std::uint64_t serial = 0;
            // The launcher reads serials up to 2^53, the whole numbers a JSON reader keeps exact.
            if (!ParseSize(value, serial) || serial > (std::uint64_t{1} << 53)) {
                return Usage("--serial takes a whole number from 0 to 2^53");
            }
            options.serial = static_cast<std::int64_t>(serial);
        } else if (option == "--expires") {
            if (!ParseUtcTimestamp(value)) {
                return Usage("--expires takes a UTC time as 2027-01-31T00:00:00Z");
            }
            options.expires = value;
        } else {
            return Usage("unknown option " + std::string(option));
        }
    }
    if (options.input.empty() || options.output.empty()) {
        return Usage("--input and --output are required");
    }
    if (options.serial.has_value() != !options.expires.empty()) {
        return Usage("--serial and --expires go together");
    }
    try {
        const MiniResSummary summary = BuildMiniResources(options);
        std::cout << "launcher-minires: " << summary.libraries << " image libraries in " << summary.parts << " parts, "
                  << summary.plainFiles << " plain files, description "
                  << (options.output / kMiniResDescriptionName).string() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "launcher-minires: " << error.what() << '\n';
        return kFailed;
    }
    return 0;
}
