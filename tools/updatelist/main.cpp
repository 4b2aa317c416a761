// launcher-updatelist: the "UpdateItems" array of the mod information for a folder of game files.

#include "updatelist/UpdateList.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// Exit codes: 1 when making or writing the list fails, 2 when the command line itself is wrong.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kHelp[] = R"(Usage:
  launcher-updatelist --folder <game files> --base-url <address> [--default-type <class>]
                      [--type <path>=<class>]... [--output <file>]
  launcher-updatelist --help

Writes the "UpdateItems" array of the mod information's "launcher" member for every file below the
folder: Url = the base address + the file's path below the folder, Code = its MD5, Sha256 = its
SHA-256 (what a launcher packed with --trust-key checks the download against), Path = its folder,
FileName = its name, DownKind = dkHttp. Publish the folder's files at the base address (https).

  --default-type  the update class of every file: dtSystem (before the game may start, the default),
                  dtBackground (right after) or dtDownIfNeed (registered for the game to ask for)
  --type          the class of the files below a folder, or of one file: --type Music=dtBackground;
                  the longest path that names a file decides
  --output        the file to write (default: standard output)
)";

// Returns the exit code so that main can report and leave in one statement.
int Usage(const std::string& error)
{
    std::cerr << "launcher-updatelist: " << error << "\n(see launcher-updatelist --help)\n";
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    UpdateListOptions options;
    std::string output;
    // Options may come in any order. A repeated option replaces its earlier value, except --type,
    // which adds a rule each time.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        // The name is tested before its value is looked for, so a mistyped last argument is
        // reported as unknown, not as lacking a value.
        if (arg != "--folder" && arg != "--base-url" && arg != "--default-type" && arg != "--type" &&
            arg != "--output") {
            return Usage("unknown argument " + arg);
        }
        if (i + 1 >= argc) {
            return Usage(arg + " needs a value");
        }
        // Advances past the value, which is taken as it is, even if it begins with dashes.
        const std::string value = argv[++i];
        if (arg == "--folder") {
            options.folder = value;
        } else if (arg == "--base-url") {
            options.baseUrl = value;
        } else if (arg == "--default-type") {
            options.defaultDownType = value;
        } else if (arg == "--type") {
            // Splits at the last equals sign, since a path may hold one and a class name does not:
            // "a=b=dtSystem" gives the path "a=b". An empty class, as in "Music=", passes here and
            // is refused by CheckDownType, which ends with code 1 rather than 2.
            const size_t equals = value.rfind('=');
            if (equals == std::string::npos || equals == 0) {
                return Usage("--type takes <path>=<class>, not " + value);
            }
            options.rules.push_back({value.substr(0, equals), value.substr(equals + 1)});
        } else {
            output = value;
        }
    }
    if (options.folder.empty() || options.baseUrl.empty()) {
        return Usage("--folder and --base-url are required");
    }
    try {
        // The whole list is built before the output is opened, so a failure here leaves an
        // existing output file untouched.
        const std::string list = MakeUpdateList(options);
        if (output.empty()) {
            std::cout << list;
            return 0;
        }
        // Binary mode keeps the line ends as "\n" on Windows too.
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        // A failed open is caught here as well, because writing to such a stream fails. The flush
        // brings out errors that buffering would hide until the destructor, where they would go
        // unreported.
        if (!file.write(list.data(), static_cast<std::streamsize>(list.size())) || !file.flush()) {
            std::cerr << "launcher-updatelist: cannot write " << output << "\n";
            return kFailed;
        }
        return 0;
    } catch (const std::exception& error) {
        // Input errors and exceptions from the filesystem library both end up here, with their own
        // text.
        std::cerr << "launcher-updatelist: " << error.what() << "\n";
        return kFailed;
    }
}
