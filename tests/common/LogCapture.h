#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Captures the debug log (standard error) of the code under test, so that a test can check the lines
// it wrote. One capture at a time; the capture ends at Stop() or when the object goes.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture; gives the texts of the log lines (without the "[Vrenn] " prefix) in order.
    // Later calls give the same lines.
    const std::vector<std::string>& Stop();
    // Everything written to standard error meanwhile, log lines or not (stops the capture).
    const std::string& AllText();

    // Whether a line equals the text exactly / contains it (stops the capture).
    bool Has(const std::string& line);
    bool HasContaining(const std::string& part);
    // Position of the first line equal to the text at or after `from`, or -1 (stops the capture).
    int IndexOf(const std::string& line, int from = 0);
    // Whether these lines are there in this order, with any other lines before, between and after
    // them (stops the capture): a test names the lines that carry its meaning, so that a breadcrumb
    // added elsewhere does not break it.
    testing::AssertionResult HasInOrder(const std::vector<std::string>& wanted);

private:
    bool stopped_ = false;
    std::string all_;
    std::vector<std::string> lines_;
};

// The same for lines at hand (for instance with their times replaced): each wanted line equals one of the
// lines, after the one the previous wanted line equals. The failure names the first line not found.
testing::AssertionResult ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);
