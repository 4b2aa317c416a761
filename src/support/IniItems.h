#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one line of an INI file is.
enum TIniLineKind : std::uint8_t
{
    ilKey = 0,      // key line, parsed: text is the name, value the value
    ilNoValue = 1,  // a line without "=": never a key
    ilUnparsed = 2, // key line not parsed yet: text is the whole line
    ilSection = 3,  // "[name]"
    ilComment = 4,  // ";..."
    ilBlank = 5,    // empty
};

// One line record.
struct TIniItem
{
    TIniLineKind kind = ilBlank;
    // Hash of the key name (ilKey).
    std::uint32_t hash = 0;
    // ilKey: the key name; other kinds: the whole line (UTF-8).
    std::string text;
    // ilKey: the value.
    std::string value;
    // The line's bytes as read from a file in the ANSI code page when they do not survive the trip
    // through UTF-8 (bytes invalid in the code page); saving in that code page writes them back
    // unchanged until the line's value is written. Empty for every other line.
    std::string raw;
};

// The lines of an INI file in file order, in one array that grows by 128 records below 257, by 512
// below 1025, else by a quarter. Indices outside the list raise EListError
// ("List index out of bounds (%d)").
class TIniItems
{
public:
    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    TIniItem& operator[](int index);
    const TIniItem& operator[](int index) const;
    TIniItem& Last() { return (*this)[Count() - 1]; }
    void Add(TIniItem item);
    void Insert(int index, TIniItem item);
    void Clear();
    // Grows (by the same steps as adding one by one would) until `count` records fit, in one allocation.
    void Reserve(int count);

    static int GrowDelta(int capacity);

private:
    void GrowIfFull();

    std::vector<TIniItem> items_;
};
