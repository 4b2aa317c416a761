/*
 * Fills list error messages with their number and raises index errors.
 */
#include "support/ListError.h"

#include <string_view>

std::string FormatListMessage(const char* format, long long value)
{
    std::string text(format);
    const auto at = text.find("%d");
    // A text without "%d" stays unchanged and the value is dropped.
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

void ListIndexError(long long index)
{
    throw EListError(FormatListMessage("List index out of bounds (%d)", index));
}
