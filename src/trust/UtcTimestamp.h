#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one time form of signed documents: UTC as "2027-01-31T00:00:00Z" (RFC 3339 without fractions or
// offsets). One form only, so that the operator's tools and the launcher never read a date differently.

// Seconds since 1970-01-01T00:00:00Z; nothing for any other form or an impossible date or time
// (month 13, 30 February, hour 24, a leap second). Years 1970 to 9999.
std::optional<std::int64_t> ParseUtcTimestamp(std::string_view text);

// The text form of seconds since 1970 (years 1970 to 9999).
std::string FormatUtcTimestamp(std::int64_t seconds);
