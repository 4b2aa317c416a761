#include "app/CommandLine.h"
#include "core/Startup.h"
#include "platform/LogFile.h"
#include "ui/StartupWindows.h"
#include "ui/WebViewModule.h"

#include <QApplication>

#include <iostream>

namespace {

// The log file is written to the end of the program, whichever way main is left.
struct LogFileSession
{
    LogFileSession() { platform::HoldLogLines(); }
    ~LogFileSession() { platform::StopLogFile(); }
    LogFileSession(const LogFileSession&) = delete;
    LogFileSession& operator=(const LogFileSession&) = delete;
};

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything needs a display.
    if (const CommandLineAnswer answer = AnswerAskedFor(argc, argv); answer != CommandLineAnswer::None) {
        WriteAnswer(answer, argv[0], std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    // Its name comes with the title, which start-up reads later; the lines until then are held for it.
    const LogFileSession logFile;
    TWebViewModule::PrepareApplication();
    QApplication application(argc, argv);
    StartupWindows windows;
    return RunLauncher(windows);
}
