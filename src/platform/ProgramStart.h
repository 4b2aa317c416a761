#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starting another program (the game client) and watching whether it still runs. Texts are UTF-8.
namespace platform {

struct ProgramStart
{
    // Full path of the program file.
    std::string program;
    // The whole command line as Windows hands it to the program (program path first), passed unchanged
    // where the system takes a command line.
    std::string commandLine;
    // The arguments after the program, one by one, where the system takes a list: each arrives as the
    // program's argument exactly as given.
    std::vector<std::string> arguments;
    // The current folder of the new process.
    std::string folder;
};

struct StartedProgram
{
    bool started = false;
    // The system's error code when not started (a Windows error code, or errno elsewhere).
    int errorCode = 0;
    // A Windows program was to run on a system that needs Wine for it, and no "wine" is on the PATH.
    bool needsWine = false;
    // Names the process for ProgramRunning; 0 when not started.
    std::int64_t processId = 0;
};

// Starts the program with the launcher's environment and inherited handles, its window shown normally.
// Where Windows programs are not native, a Windows program (MZ) runs through "wine" from the PATH with the
// same arguments, and a native program runs directly.
StartedProgram StartProgram(const ProgramStart& start);

// Whether a program started by StartProgram still runs. Once it has ended, its process is reaped and the
// answer stays false.
bool ProgramRunning(std::int64_t processId);

} // namespace platform
