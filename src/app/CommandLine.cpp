/*
 * Answers the help and version questions of the command line. AnswerAskedFor only finds out what
 * was asked, and WriteAnswer puts the text on the stream it is given. Neither uses Qt, so both
 * work before an application object exists.
 */
#include "app/CommandLine.h"

#include <string_view>

namespace {

#define LAUNCHER_TEXT(x) #x
#define LAUNCHER_NUMBER(x) LAUNCHER_TEXT(x)
constexpr const char* kVersion = LAUNCHER_NUMBER(LAUNCHER_VERSION_MAJOR) "." LAUNCHER_NUMBER(
    LAUNCHER_VERSION_MINOR) "." LAUNCHER_NUMBER(LAUNCHER_VERSION_PATCH) "." LAUNCHER_NUMBER(LAUNCHER_VERSION_BUILD);

// Each operator names their copy: the name it was called by is the one to show.
std::string_view ProgramName(const char* program)
{
    // argv[0] may be null or empty, depending on how the process was started.
    std::string_view name = program != nullptr && program[0] != '\0' ? program : "launcher";
    const auto slash = name.find_last_of('/');
    // "/opt/game/play" gives "play"; a name without a slash stays whole.
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

} // namespace

CommandLineAnswer AnswerAskedFor(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Compared as a whole, so "--helpme" is passed over.
        if (argument == "--help" || argument == "-h") {
            return CommandLineAnswer::Help;
        }
        if (argument == "--version") {
            return CommandLineAnswer::Version;
        }
    }
    return CommandLineAnswer::None;
}

void WriteAnswer(CommandLineAnswer answer, const char* program, std::ostream& out)
{
    const std::string_view name = ProgramName(program);
    if (answer == CommandLineAnswer::Version) {
        out << name << ' ' << kVersion << "\n游戏登陆器\n";
        return;
    }
    if (answer != CommandLineAnswer::Help) {
        return;
    }
    out << "Usage: " << name << " [--help | --version]\n"
        << "游戏登陆器: shows the game's servers, brings the game up to date and starts it.\n"
        << "Started without options it opens its window; one launcher runs per title.\n"
        << "\n"
        << "Options:\n"
        << "  -h, --help  print this help and exit\n"
        << "  --version   print the version and exit\n"
        << "\n"
        << "Files (in $XDG_STATE_HOME/Vrenn/, by default ~/.local/state/Vrenn/):\n"
        << "  <title>.ini           the player's settings\n"
        << "  <title>.log           the log, with the older <title>.log.1 to <title>.log.4\n"
        << "The log also goes to standard error.\n";
}
