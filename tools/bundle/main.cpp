// launcher-bundle: turns an operator's packed launcher into the bundle a player unpacks and runs.

#include "bundle/BundleError.h"
#include "bundle/PlayerBundle.h"
#include "platform/Folders.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kHelp[] = R"(Usage:
  launcher-bundle --launcher <packed copy> --output <folder> [--webview <launcher-webview.so>]
                  [--webpage <launcher-webpage>]
  launcher-bundle --help

Writes the player bundle: the folder <folder> and the archive <folder>.tar.gz, which runs on a
Debian 12 (or newer) desktop without Qt. A player unpacks the archive anywhere and starts
<folder>/<the packed copy's file name>. The folder holds:
  the packed copy          unchanged (its record stays as launcher-pack wrote it)
  launcher-webview.so      the web page module
  launcher-webpage         the program that draws the page on X11, embedded into the window
  lib/                     Qt, Qt WebEngine and every other library they need (NSS, ICU, xcb,
                           libarchive, OpenSSL, ...), with the run path $ORIGIN
  plugins/                 Qt's X11 and offscreen platforms, GL integrations, image formats,
                           input methods and TLS
  libexec/QtWebEngineProcess, resources/, translations/qtwebengine_locales/
  qt.conf                  Qt's paths, relative to the launcher
  launcher-runtime.txt     the run-time files: the launcher copies them along with itself into the
                           game folder, so that the copy the desktop shortcut starts runs as well
The player's system provides the C library, GL and EGL, fontconfig with FreeType, and CJK fonts
(packages libgl1, libegl1, libfontconfig1, fonts-noto-cjk); the bundle carries the rest.

  --launcher  an operator's copy made by launcher-pack from this release's launcher (its run
              path is $ORIGIN/lib). The bundle's launcher keeps this file name.
  --output    the bundle folder; a bundle there before is replaced, and so is <folder>.tar.gz.
              Any other folder there is refused, and so is one that holds the inputs.
  --webview   the web page module; default: launcher-webview.so beside launcher-bundle, where
              cmake --install puts it.
  --webpage   the page program; default: launcher-webpage beside launcher-bundle.

Libraries and Qt's files are taken from this machine, as ldd and Qt's installation find them;
patchelf (Debian package patchelf) sets the run paths of the copies.
The exit status is 0 on success, 1 when an input is refused or a file cannot be written, 2 on a
usage error.
)";

struct Arguments
{
    std::optional<fs::path> launcher;
    std::optional<fs::path> output;
    std::optional<fs::path> webview;
    std::optional<fs::path> webpage;
    bool help = false;
};

Arguments ParseArguments(int argc, char** argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            arguments.help = true;
            continue;
        }
        std::optional<fs::path>* slot = name == "--launcher"  ? &arguments.launcher
                                        : name == "--output"  ? &arguments.output
                                        : name == "--webview" ? &arguments.webview
                                        : name == "--webpage" ? &arguments.webpage
                                                              : nullptr;
        if (slot == nullptr) {
            throw BundleError("unknown argument " + name);
        }
        if (i + 1 >= argc) {
            throw BundleError(name + " needs a value");
        }
        if (slot->has_value()) {
            throw BundleError(name + " is given twice");
        }
        *slot = fs::path(argv[++i]);
    }
    return arguments;
}

QtRuntimeFolders BuiltWithQt()
{
    const fs::path prefix = LAUNCHER_QT_PREFIX;
    return {.plugins = prefix / LAUNCHER_QT_PLUGINS,
            .libraryExecutables = prefix / LAUNCHER_QT_LIBEXECS,
            .data = prefix / LAUNCHER_QT_DATA,
            .translations = prefix / LAUNCHER_QT_TRANSLATIONS};
}

std::string MiB(std::uintmax_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    try {
        arguments = ParseArguments(argc, argv);
        if (!arguments.help && (!arguments.launcher || !arguments.output)) {
            throw BundleError(argc == 1 ? "nothing to do" : "--launcher and --output are both needed");
        }
    } catch (const BundleError& error) {
        std::cerr << "launcher-bundle: " << error.what() << "\n\n" << kHelp;
        return kUsage;
    }
    if (arguments.help) {
        std::cout << kHelp;
        return 0;
    }
    try {
        const BundleRequest request{.launcher = *arguments.launcher,
                                    .webViewModule = arguments.webview.value_or(fs::path(platform::ExecutableFolder()) /
                                                                                LAUNCHER_WEBVIEW_MODULE_NAME),
                                    .pageProgram = arguments.webpage.value_or(fs::path(platform::ExecutableFolder()) /
                                                                              LAUNCHER_WEBPAGE_PROGRAM_NAME),
                                    .qt = BuiltWithQt(),
                                    .output = *arguments.output};
        const BundleResult result = MakePlayerBundle(request);
        std::cout << result.folder.string() << ": " << result.files << " files, " << MiB(result.unpackedBytes) << "\n"
                  << result.archive.string() << ": " << MiB(result.archiveBytes) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "launcher-bundle: " << error.what() << "\n";
        return kFailed;
    }
}
