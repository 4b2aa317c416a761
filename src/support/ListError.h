#pragma once

#include <stdexcept>
#include <string>

// Misuse of an index-based list (an index, count or capacity outside what the list holds). Raised by
// the plain lists and collections; the kept-sorted list has its own class, ESortListError.
class EListError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// The message with its one integer argument put in place of "%d", as the list errors show it.
std::string FormatListMessage(const char* format, long long value);

// Throws EListError("List index out of bounds (<index>)").
[[noreturn]] void ListIndexError(long long index);
