/*
 * Checks conversion between UTC text of the form 2027-01-31T00:00:00Z and seconds since 1970, in
 * both directions. Accepted times are compared with the C library's count, and a list of near
 * misses must be refused.
 */
#include "trust/UtcTimestamp.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The C library's own conversion of a UTC calendar time, as the oracle.
std::int64_t Timegm(int year, int month, int day, int hour, int minute, int second)
{
    // tm counts years from 1900 and months from 0, so 2027-01 becomes 127 and 0.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC; mktime would apply the local time zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

TEST(UtcTimestamp, ReadsTheOneFormAsTheCLibraryCountsIt)
{
    // 2000 is a leap year as a multiple of 400, 2100 is not; 2038-01-19T03:14:08Z is 2^31 seconds,
    // one more than a signed 32-bit count holds.
    const struct
    {
        const char* text;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 1970, 1, 1, 0, 0, 0},      {"2027-01-31T00:00:00Z", 2027, 1, 31, 0, 0, 0},
        {"2000-02-29T12:34:56Z", 2000, 2, 29, 12, 34, 56},  {"2024-02-29T23:59:59Z", 2024, 2, 29, 23, 59, 59},
        {"2038-01-19T03:14:08Z", 2038, 1, 19, 3, 14, 8},    {"2100-03-01T00:00:00Z", 2100, 3, 1, 0, 0, 0},
        {"9999-12-31T23:59:59Z", 9999, 12, 31, 23, 59, 59},
    };
    for (const auto& c : cases) {
        const std::int64_t expected = Timegm(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(ParseUtcTimestamp(c.text), expected) << c.text;
        EXPECT_EQ(FormatUtcTimestamp(expected), c.text);
    }
}

TEST(UtcTimestamp, RefusesEveryOtherFormAndImpossibleDates)
{
    // Second 60 is refused although a leap second was inserted at the end of 2016, and 1969
    // because its count would be negative.
    for (const char* text : {
             "",
             "2027-01-31",
             "2027-01-31T00:00:00",
             "2027-01-31T00:00:00z",
             "2027-01-31t00:00:00Z",
             "2027-01-31 00:00:00Z",
             "2027-01-31T00:00:00+00:00",
             "2027-01-31T00:00:00.000Z",
             "2027-1-31T00:00:00Z",
             " 2027-01-31T00:00:00Z",
             "2027-01-31T00:00:00Z ",
             "+027-01-31T00:00:00Z",
             "2027-13-01T00:00:00Z",
             "2027-00-10T00:00:00Z",
             "2027-02-29T00:00:00Z",
             "2100-02-29T00:00:00Z",
             "2027-04-31T00:00:00Z",
             "2027-01-00T00:00:00Z",
             "2027-01-31T24:00:00Z",
             "2027-01-31T23:60:00Z",
             "2016-12-31T23:59:60Z",
             "1969-12-31T23:59:59Z",
         }) {
        EXPECT_FALSE(ParseUtcTimestamp(text).has_value()) << text;
    }
    EXPECT_THROW(FormatUtcTimestamp(-1), std::out_of_range);
}

} // namespace
