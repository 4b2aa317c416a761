/*
 * Takes over standard error through GoogleTest at construction and, at the first question, ends
 * the capture and splits the text into log lines. The queries go through Stop(), so the first of
 * them freezes the result: what is written to standard error afterwards is not seen.
 */
#include "common/LogCapture.h"

#include <algorithm>
#include <sstream>

LogCapture::LogCapture()
{
    testing::internal::CaptureStderr();
}

LogCapture::~LogCapture()
{
    Stop();
}

const std::string& LogCapture::AllText()
{
    Stop();
    return all_;
}

const std::vector<std::string>& LogCapture::Stop()
{
    // GoogleTest hands out a capture once, so later calls, the destructor's included, must get the
    // stored lines.
    if (stopped_) {
        return lines_;
    }
    stopped_ = true;
    all_ = testing::internal::GetCapturedStderr();
    std::istringstream captured(all_);
    const std::string prefix = "[Vrenn] ";
    std::string line;
    while (std::getline(captured, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines_.push_back(line.substr(prefix.size()));
        }
    }
    return lines_;
}

bool LogCapture::Has(const std::string& line)
{
    return IndexOf(line) >= 0;
}

bool LogCapture::HasContaining(const std::string& part)
{
    const auto& lines = Stop();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

int LogCapture::IndexOf(const std::string& line, int from)
{
    const auto& lines = Stop();
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

testing::AssertionResult LogCapture::HasInOrder(const std::vector<std::string>& wanted)
{
    return ContainsInOrder(Stop(), wanted);
}

testing::AssertionResult ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    auto from = lines.begin();
    for (const std::string& line : wanted) {
        const auto at = std::find(from, lines.end(), line);
        if (at == lines.end()) {
            testing::AssertionResult failure = testing::AssertionFailure();
            // The search above began after the last match, so a hit before that point means wrong
            // order, not absence. With the log a, b and b, a wanted, the search for a starts after
            // b and the failure says "out of order".
            const bool earlier = std::find(lines.begin(), from, line) != from;
            failure << (earlier ? "out of order: \"" : "missing: \"") << line << "\"\nThe log:";
            for (const std::string& logged : lines) {
                failure << "\n  " << logged;
            }
            return failure;
        }
        // Going past the match means that a line wanted twice must be logged twice.
        from = at + 1;
    }
    return testing::AssertionSuccess();
}
