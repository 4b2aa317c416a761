/*
 * Checks that TakeFrame returns the text between the first # and the next !, and leaves what
 * follows as the rest.
 */
#include "net/TakeFrame.h"

#include <gtest/gtest.h>

namespace {

struct TCase
{
    const char* buffer;
    const char* frame;
    const char* rest;
};

TEST(TakeFrameTest, SplitsTheFirstFrameOff)
{
    // Text before the # is dropped, even a !, while an unfinished "#de" stays in the rest.
    const TCase cases[] = {
        {"", "", ""},
        {"#abc!#de", "abc", "#de"},
        {"xyz#abc!", "abc", ""},
        {"xyz", "", ""},
        {"#de", "", "#de"},
        {"#", "", "#"},
        {"!", "", ""},
        {"#!rest", "", "rest"},
        {"ab!cd#ef", "", "#ef"},
        {"x#ab#cd!tail", "ab#cd", "tail"},
        {"#abc!!", "abc", "!"},
    };
    for (const TCase& c : cases) {
        const TFrameSplit split = TakeFrame(QByteArray(c.buffer));
        EXPECT_EQ(split.frame, QByteArray(c.frame)) << c.buffer;
        EXPECT_EQ(split.rest, QByteArray(c.rest)) << c.buffer;
    }
}

} // namespace
