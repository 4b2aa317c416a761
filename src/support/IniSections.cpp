/*
 * Looks up section headers by case-folded name. entries_ owns them while the buckets and
 * lastFound_ only point to them, so a pointer from Find or Add survives later additions but not
 * Clear. Each line insertion must be reported through LineInserted, or the stored indices go
 * stale.
 */
#include "support/IniSections.h"

#include "support/TextCase.h"

TSectionEntry* TSectionItems::Find(std::string_view name)
{
    // This comparison is exact; a name in different case takes the hashed path.
    if (lastFound_ != nullptr && lastFound_->name == name) {
        return lastFound_;
    }
    const std::uint32_t hash = HashFolded(name);
    const auto& bucket = buckets_[hash % kIniBuckets];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        if ((*it)->hash == hash && SameTextFolded((*it)->name, name)) {
            lastFound_ = *it;
            return *it;
        }
    }
    return nullptr;
}

TSectionEntry* TSectionItems::Add(std::string name, int firstLine)
{
    auto entry = std::make_unique<TSectionEntry>();
    entry->hash = HashFolded(name);
    entry->name = std::move(name);
    entry->firstLine = firstLine;
    buckets_[entry->hash % kIniBuckets].push_back(entry.get());
    entries_.push_back(std::move(entry));
    // The cache may hold an older section of the same name, which this one now hides.
    lastFound_ = nullptr;
    return entries_.back().get();
}

void TSectionItems::LineInserted(int index)
{
    for (const auto& entry : entries_) {
        // Strictly greater, unlike the key test below: with firstLine 5, a line inserted at 5
        // joins that section, so firstLine stays 5 while a key indexed at 5 moves to 6.
        if (entry->firstLine > index) {
            ++entry->firstLine;
        }
        if (entry->keys) {
            for (auto& bucket : *entry->keys) {
                for (int& line : bucket) {
                    if (line >= index) {
                        ++line;
                    }
                }
            }
        }
    }
}

void TSectionItems::Clear()
{
    for (auto& bucket : buckets_) {
        bucket.clear();
    }
    entries_.clear();
    lastFound_ = nullptr;
}
