#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int kIniBuckets = 256;

// One section header of an INI file.
struct TSectionEntry
{
    std::string name;
    std::uint32_t hash = 0;
    // Index of the first line after the header.
    int firstLine = 0;
    // Key index of large files, built on first use: line indices of the section's key lines, bucketed
    // by the key hash; each name appears once, at its first line in the section.
    std::unique_ptr<std::array<std::vector<int>, kIniBuckets>> keys;
};

// The section headers of an INI file, hashed case-insensitively into 256 buckets. A name that occurs
// twice resolves to its last occurrence. The last section found is remembered, so runs of lookups in
// one section cost one comparison.
class TSectionItems
{
public:
    TSectionEntry* Find(std::string_view name);
    // A header entered later hides earlier ones of the same name.
    TSectionEntry* Add(std::string name, int firstLine);
    // A line was inserted at `index`: every line index from there on moves up by one.
    void LineInserted(int index);
    void Clear();
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<std::unique_ptr<TSectionEntry>> entries_;
    // Each bucket holds its entries oldest first and is searched from the back.
    std::array<std::vector<TSectionEntry*>, kIniBuckets> buckets_;
    TSectionEntry* lastFound_ = nullptr;
};
