#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Runs a program to its end and gives what it wrote. The arguments go to the program as they are (no
// shell, so nothing needs quoting); standard output and standard error are read separately.

struct ProgramOptions
{
    // Written to the program's standard input, which is then closed (empty: closed at once).
    std::string input;
    // Set in the program's environment, on top of this process's own.
    std::map<std::string, std::string> environment;
    // The program's working folder; empty: this process's.
    std::filesystem::path workingFolder;
    // A program still running after this long is killed, and the test fails saying so.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct ProgramRun
{
    // The exit code; -1 when the program did not start, was killed by a signal or timed out.
    int exitCode = -1;
    // The signal that ended the program, 0 when it exited by itself.
    int signal = 0;
    bool timedOut = false;
    std::string out;
    // Also holds the reason when the program could not be started.
    std::string err;
    bool started = false;
};

// `program` is a path, or a name looked up in PATH.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});
