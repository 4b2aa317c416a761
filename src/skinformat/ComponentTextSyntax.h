#pragma once

#include "skinformat/ComponentTree.h"
#include "support/TextCase.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

// Lexical rules shared by the printer and the parser of the component text form.
namespace componenttext {

inline bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

inline bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// One identifier, or several joined by dots when `dotted`.
inline bool IsIdentifier(std::string_view text, bool dotted)
{
    if (text.empty()) {
        return false;
    }
    bool atStart = true;
    for (char c : text) {
        if (atStart) {
            if (!IsIdentStart(c)) {
                return false;
            }
            atStart = false;
        } else if (c == '.' && dotted) {
            atStart = true;
        } else if (!IsIdentChar(c)) {
            return false;
        }
    }
    return !atStart;
}

// Words that open or close an object block; a name spelled like one is written quoted.
inline bool IsBlockKeyword(std::string_view word)
{
    for (std::string_view keyword : {"object", "inherited", "inline", "end", "item"}) {
        if (SameName(word, keyword)) {
            return true;
        }
    }
    return false;
}

// Value types that may be written as TypeName(...) around a literal.
inline std::optional<ValueType> WrapperType(std::string_view name)
{
    constexpr std::array<ValueType, 13> kWrappers = {
        ValueType::Int8,    ValueType::Int16,   ValueType::Int32,      ValueType::Int64,    ValueType::Single,
        ValueType::Double,  ValueType::Date,    ValueType::Extended,   ValueType::Currency, ValueType::String,
        ValueType::LString, ValueType::WString, ValueType::UTF8String,
    };
    for (ValueType type : kWrappers) {
        if (SameName(name, ValueTypeName(type))) {
            return type;
        }
    }
    if (SameName(name, ValueTypeName(ValueType::Ident))) {
        return ValueType::Ident;
    }
    return std::nullopt;
}

// Identifier values that would read back as something else (or end a block) are written as Ident('...').
inline bool IsReservedValueWord(std::string_view word)
{
    std::string_view first = word.substr(0, word.find('.'));
    return SameName(word, "True") || SameName(word, "False") || SameName(word, "nil") ||
           WrapperType(word).has_value() || IsBlockKeyword(first);
}

} // namespace componenttext
