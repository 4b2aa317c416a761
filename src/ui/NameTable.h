#pragma once

#include "skinformat/ComponentTree.h"
#include "support/TextCase.h"

#include <initializer_list>
#include <string_view>
#include <vector>

// How a table compares a name it is asked for with its own.
using NameMatch = bool (*)(std::string_view, std::string_view);

// Names, each with what it stands for (a setter, a handler), looked up by name: what would otherwise be a
// chain of name comparisons, so that adding a name is one line. Names compare as a skin's property names
// do, without regard to letter case, unless the table is given another comparison.
template <typename Handler, NameMatch Match = SameName>
class NameTable
{
public:
    struct Entry
    {
        std::string_view name;
        Handler handler;
    };

    NameTable(std::initializer_list<Entry> entries) : entries_(entries) {}

    // The handler of the first entry with the name; nullptr when there is none.
    const Handler* Find(std::string_view name) const
    {
        for (const Entry& entry : entries_) {
            if (Match(name, entry.name)) {
                return &entry.handler;
            }
        }
        return nullptr;
    }

protected:
    void Add(Entry entry) { entries_.push_back(entry); }

private:
    std::vector<Entry> entries_;
};

// The properties a skin may set on a target (a control, its font, an item of a collection): each name with
// its setter, which answers false when the value does not fit (the target then stays as it was), and the
// names of the platform's properties that mean nothing here, taken whatever their value and ignored.
template <typename Target>
class SkinPropertyTable : public NameTable<bool (*)(Target&, const ComponentValue&)>
{
public:
    using Setter = bool (*)(Target&, const ComponentValue&);
    using Entry = typename NameTable<Setter>::Entry;

    explicit SkinPropertyTable(std::initializer_list<Entry> setters,
                               std::initializer_list<std::string_view> ignored = {})
        : NameTable<Setter>(setters)
    {
        for (std::string_view name : ignored) {
            this->Add({name, [](Target&, const ComponentValue&) { return true; }});
        }
    }

    // Sets the named property; false when the table does not have it or the value does not fit it.
    bool Set(Target& target, std::string_view name, const ComponentValue& value) const
    {
        const Setter* set = this->Find(name);
        return set != nullptr && (*set)(target, value);
    }
};
