#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// A pull reader over JSON text in UTF-8 for documents of many megabytes: it walks the text once and hands
// out texts and integers without building a document tree.
//
// It reads a strict subset of JSON on purpose: anything it is not sure to read exactly as the full parser
// (QJsonDocument) does, it refuses, and the caller lets the full parser decide. Refused: broken syntax,
// invalid UTF-8, control characters, non-characters and lone surrogates in strings, numbers with a fraction
// or an exponent or of more than 15 digits, nesting deeper than 64, a byte-order mark. Once refused, every
// later call fails too.
class TJsonCursor
{
public:
    enum class TKind
    {
        String,
        Integer,
        True,
        False,
        Null,
        Array,
        Object,
        Refused,
    };

    // One value that is not a container, or the kind of a container that was skipped.
    struct TScalar
    {
        TKind kind = TKind::Null;
        QString text;
        std::int64_t integer = 0;
    };

    explicit TJsonCursor(std::string_view utf8) : text_(utf8) {}

    bool Refused() const { return refused_; }
    // For a caller that finds something it is not sure of either; always false.
    bool Refuse();
    // The kind of the next value.
    TKind Peek();

    // Walks the members of the object that comes next: `member(key)` must consume the member's value.
    // False when refused.
    template <typename MemberFn>
    bool ForEachMember(MemberFn member);
    // Walks the elements of the array that comes next: `element()` must consume each element.
    template <typename ElementFn>
    bool ForEachElement(ElementFn element);

    // Reads the next value: a scalar as it is, a container skipped (its kind kept).
    bool ReadScalar(TScalar& value);
    bool SkipValue();
    // True when only whitespace is left.
    bool AtEnd();

private:
    void SkipWhitespace();
    bool Expect(char c);
    bool ReadString(std::string& out);
    bool ReadStringValue(QString& out);
    bool ReadInteger(std::int64_t& out);
    bool ReadWord(std::string_view word);
    bool ReadLiteral(TKind kind);
    bool ReadEscape(std::string& out);
    bool BeginContainer(char open, char close, bool& empty);
    bool NextInContainer(char close, bool& more);

    std::string_view text_;
    size_t position_ = 0;
    bool refused_ = false;
    int depth_ = 0;
    std::string scratch_;
};

template <typename MemberFn>
bool TJsonCursor::ForEachMember(MemberFn member)
{
    bool empty = false;
    if (!BeginContainer('{', '}', empty)) {
        return false;
    }
    bool more = !empty;
    std::string key;
    while (more) {
        if (!ReadString(key) || !Expect(':')) {
            return false;
        }
        member(std::string_view(key));
        if (refused_ || !NextInContainer('}', more)) {
            return false;
        }
    }
    return true;
}

template <typename ElementFn>
bool TJsonCursor::ForEachElement(ElementFn element)
{
    bool empty = false;
    if (!BeginContainer('[', ']', empty)) {
        return false;
    }
    bool more = !empty;
    while (more) {
        element();
        if (refused_ || !NextInContainer(']', more)) {
            return false;
        }
    }
    return true;
}
