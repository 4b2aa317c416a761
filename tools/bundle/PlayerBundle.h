#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A player bundle: a folder that runs the packed launcher on a system without Qt, and its .tar.gz.
//   <launcher>                 the packed copy, run path $ORIGIN/lib (set when the launcher is linked)
//   launcher-webview.so        the web page module
//   qt.conf                    Qt's paths, relative to the launcher
//   lib/                       every library the above need that a player's desktop does not have
//   plugins/<kind>/            Qt's platform, GL integration, image, input and TLS plugins
//   libexec/QtWebEngineProcess the web engine's helper process (with its own qt.conf)
//   resources/, translations/qtwebengine_locales/  the web engine's data
//   launcher-runtime.txt       every file above but the launcher: what a copy of the launcher needs beside it

// Where the Qt run-time the launcher was built with lives on this machine.
struct QtRuntimeFolders
{
    std::filesystem::path plugins;
    std::filesystem::path libraryExecutables;
    std::filesystem::path data;
    std::filesystem::path translations;
};

struct BundleRequest
{
    std::filesystem::path launcher;
    std::filesystem::path webViewModule;
    // The program that draws the page on X11 (launcher-webpage), beside the launcher.
    std::filesystem::path pageProgram;
    QtRuntimeFolders qt;
    std::filesystem::path output;
};

struct BundleResult
{
    std::filesystem::path folder;
    std::filesystem::path archive;
    std::size_t files = 0;
    std::uintmax_t unpackedBytes = 0;
    std::uintmax_t archiveBytes = 0;
};

// The name of the list of run-time files in a bundle; the launcher copies them along with itself.
extern const char kRuntimeListName[];

// Makes the bundle: the folder is built beside the output and renamed into place (a bundle there before is
// replaced; any other folder there is refused), then the archive is written. BundleError on bad input or
// when a file cannot be written.
BundleResult MakePlayerBundle(const BundleRequest& request);
