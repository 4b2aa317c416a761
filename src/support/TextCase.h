#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Case-insensitive matching of UTF-8 names (INI sections and keys). Both texts are brought to upper
// case: ASCII, Latin-1, Latin Extended-A and Additional, Greek, Cyrillic, Armenian and the full-width
// Latin letters; other characters (CJK has no case) and bytes that are not valid UTF-8 stay as they
// are. The hash and the comparison use the same mapping, so equal names always hash alike.
std::string FoldCase(std::string_view text);
bool SameTextFolded(std::string_view a, std::string_view b);
std::uint32_t HashFolded(std::string_view text);

// Names of the component stream and its text form (properties, classes, colour and cursor constants,
// keywords) compare as the platform's own identifier lookup does: ASCII letters without regard to case,
// every other byte exactly. Unlike std::tolower it does not depend on the C locale (a Turkish one lowers
// "I" to a dotless i, a Latin-1 one folds bytes above 0x7F).
bool SameName(std::string_view a, std::string_view b);
