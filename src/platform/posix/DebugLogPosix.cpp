#include "platform/DebugLog.h"
#include "platform/LogFile.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void DebugLog(std::string_view text)
{
    // One write() per line keeps lines of concurrent threads whole.
    std::string line;
    line.reserve(text.size() + 9);
    line.append("[Vrenn] ").append(text).push_back('\n');
    platform::ForwardToLogFile(line);
    if (!DebugOutputShown()) {
        return;
    }
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}
