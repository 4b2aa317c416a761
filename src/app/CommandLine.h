#pragma once

#include <ostream>

// The launcher's command line: it takes no arguments of its own, but answers "--help" (or "-h") and
// "--version" as command-line programs do, on standard output, without starting its window; anything
// else is left to the window system (Qt's own arguments).
enum class CommandLineAnswer
{
    None,
    Help,
    Version,
};

// What the arguments ask for: the first of "--help", "-h" and "--version" counts.
CommandLineAnswer AnswerAskedFor(int argc, const char* const* argv);

// Writes the answer; `program` is how the launcher was called (argv[0]).
void WriteAnswer(CommandLineAnswer answer, const char* program, std::ostream& out);
