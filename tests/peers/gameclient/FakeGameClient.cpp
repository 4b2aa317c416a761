// A stand-in for the game client "Game.exe": writes what it was started with to "fake-client-report.txt" in
// its working folder, so that a test can check it against what the launcher meant to hand over:
//   command=<the command line as the program sees it>
//   argument=<its first argument: the launch text>
//   folder=<its working folder>
//   envjson=<the bytes of env.json in the working folder, in hexadecimal; empty when there is none>
// Built natively and for Windows (with a version resource describing it as "game Module"). Plain C++ and
// the system's own calls only, so that mingw-w64 builds it alone.
#include <cstdio>
#include <string>

#ifdef _WIN32
// shellapi.h builds on windows.h.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

std::string Utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    }
    return result;
}

struct StartInfo
{
    std::string command;
    std::string argument;
    std::string folder;
};

StartInfo ReadStartInfo(int, char**)
{
    StartInfo info;
    info.command = Utf8(GetCommandLineW());
    int count = 0;
    if (wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1) {
            info.argument = Utf8(arguments[1]);
        }
        LocalFree(arguments);
    }
    wchar_t folder[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, folder);
    info.folder = Utf8(folder);
    return info;
}

} // namespace
#else
#include "platform/ExecutableNote.h"

#include <unistd.h>

#include <climits>

// The native client describes itself as the Windows one does, in the note that the launcher reads.
asm(EXECUTABLE_NOTE_ASM(2, 5, 0, 1, "game Module"));

namespace {

struct StartInfo
{
    std::string command;
    std::string argument;
    std::string folder;
};

StartInfo ReadStartInfo(int argc, char** argv)
{
    StartInfo info;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            info.command += ' ';
        }
        info.command += argv[i];
    }
    if (argc > 1) {
        info.argument = argv[1];
    }
    char folder[PATH_MAX] = {};
    if (getcwd(folder, sizeof folder) != nullptr) {
        info.folder = folder;
    }
    return info;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    const StartInfo info = ReadStartInfo(argc, argv);
    std::string envJson;
    if (std::FILE* env = std::fopen("env.json", "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, env)) > 0) {
            envJson.append(buffer, got);
        }
        std::fclose(env);
    }
    std::FILE* report = std::fopen("fake-client-report.txt", "wb");
    if (report == nullptr) {
        return 1;
    }
    std::fprintf(report, "command=%s\nargument=%s\nfolder=%s\nenvjson=", info.command.c_str(), info.argument.c_str(),
                 info.folder.c_str());
    for (const unsigned char byte : envJson) {
        std::fprintf(report, "%02x", byte);
    }
    std::fprintf(report, "\n");
    return std::fclose(report) == 0 ? 0 : 1;
}
