/*
 * Reads JSON front to back through a single position that only moves forward. Public calls
 * classify the next value with Peek and pass it to the reader for that kind; containers run
 * through BeginContainer, a callback for each entry, and NextInContainer. Refusal is shared state:
 * nothing here clears refused_, and Peek and Expect, through which each value is entered, check it
 * first. Callbacks therefore return nothing, since the loops test refused_ after each one. AtEnd
 * has to be asked after the top value, or trailing text goes unnoticed.
 */
#include "directory/JsonCursor.h"

#include "support/HexDigit.h"
#include "support/TextUtf.h"

namespace {

// Also bounds the call stack: SkipValue nests one level of calls for each open container, so 64
// open containers pass and the 65th is refused.
constexpr int kMaxDepth = 64;
// 15 decimal digits fit a double exactly, so the full parser reads them as the same number whether it
// keeps them as an integer or as a double.
constexpr int kMaxDigits = 15;

bool IsNonCharacter(char32_t c)
{
    // The mask drops the plane and the lowest bit, so the last two code points of each plane
    // match: 0x1FFFF & 0xFFFE is 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

} // namespace

bool TJsonCursor::Refuse()
{
    refused_ = true;
    return false;
}

void TJsonCursor::SkipWhitespace()
{
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            return;
        }
        ++position_;
    }
}

bool TJsonCursor::Expect(char c)
{
    SkipWhitespace();
    if (refused_ || position_ >= text_.size() || text_[position_] != c) {
        return Refuse();
    }
    ++position_;
    return true;
}

// Consumes only whitespace, so ReadScalar and then SkipValue can peek at the same value. The first
// character alone decides: "txt" is reported as True and fails later in ReadWord. The end of the
// text refuses, so it must be tested with AtEnd.
TJsonCursor::TKind TJsonCursor::Peek()
{
    SkipWhitespace();
    if (refused_ || position_ >= text_.size()) {
        Refuse();
        return TKind::Refused;
    }
    const char c = text_[position_];
    switch (c) {
    case '"':
        return TKind::String;
    case '{':
        return TKind::Object;
    case '[':
        return TKind::Array;
    case 't':
        return TKind::True;
    case 'f':
        return TKind::False;
    case 'n':
        return TKind::Null;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            return TKind::Integer;
        }
        Refuse();
        return TKind::Refused;
    }
}

bool TJsonCursor::BeginContainer(char open, char close, bool& empty)
{
    if (!Expect(open)) {
        return false;
    }
    if (++depth_ > kMaxDepth) {
        return Refuse();
    }
    SkipWhitespace();
    // An empty container is closed here, depth included, because the loops then never call
    // NextInContainer for it.
    empty = position_ < text_.size() && text_[position_] == close;
    if (empty) {
        ++position_;
        --depth_;
    }
    return true;
}

bool TJsonCursor::NextInContainer(char close, bool& more)
{
    SkipWhitespace();
    // A comma only promises another entry. In "[1,]" the next read meets the bracket and refuses,
    // so a trailing comma needs no check here.
    if (position_ < text_.size() && text_[position_] == ',') {
        ++position_;
        more = true;
        return true;
    }
    if (position_ < text_.size() && text_[position_] == close) {
        ++position_;
        --depth_;
        more = false;
        return true;
    }
    return Refuse();
}

bool TJsonCursor::ReadEscape(std::string& out)
{
    // At the backslash.
    if (position_ + 1 >= text_.size()) {
        return Refuse();
    }
    const char c = text_[position_ + 1];
    position_ += 2;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out.push_back(c);
        return true;
    case 'b':
        out.push_back('\b');
        return true;
    case 'f':
        out.push_back('\f');
        return true;
    case 'n':
        out.push_back('\n');
        return true;
    case 'r':
        out.push_back('\r');
        return true;
    case 't':
        out.push_back('\t');
        return true;
    case 'u':
        break;
    default:
        return Refuse();
    }
    // Builds one UTF-16 unit from four hex digits, for example 00e9 gives 0xE9, and moves on only
    // when all four are valid.
    const auto readUnit = [this](char32_t& unit) {
        if (position_ + 4 > text_.size()) {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(text_[position_ + static_cast<size_t>(i)]);
            if (digit < 0) {
                return false;
            }
            unit = (unit << 4) | static_cast<char32_t>(digit);
        }
        position_ += 4;
        return true;
    };
    char32_t unit = 0;
    // An escaped zero is refused too, as is a low surrogate with no high one before it.
    if (!readUnit(unit) || unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
        return Refuse();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (position_ + 2 > text_.size() || text_[position_] != '\\' || text_[position_ + 1] != 'u') {
            return Refuse();
        }
        position_ += 2;
        if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF) {
            return Refuse();
        }
        // Joins the pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (IsNonCharacter(unit)) {
        return Refuse();
    }
    AppendUtf8(out, unit);
    return true;
}

bool TJsonCursor::ReadString(std::string& out)
{
    out.clear();
    if (!Expect('"')) {
        return false;
    }
    size_t runStart = position_;
    while (position_ < text_.size()) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and be
        // taken for control characters.
        const auto c = static_cast<unsigned char>(text_[position_]);
        if (c == '"') {
            out.append(text_.data() + runStart, position_ - runStart);
            ++position_;
            return true;
        }
        if (c < 0x20) {
            return Refuse();
        }
        if (c == '\\') {
            out.append(text_.data() + runStart, position_ - runStart);
            if (!ReadEscape(out)) {
                return false;
            }
            runStart = position_;
        } else if (c >= 0x80) {
            // Non-characters are refused too: the reader is not sure how the full parser takes them.
            const Utf8Sequence sequence = ReadUtf8(text_, position_);
            if (!sequence.valid || IsNonCharacter(sequence.codePoint)) {
                return Refuse();
            }
            position_ += sequence.length;
        } else {
            ++position_;
        }
    }
    return Refuse();
}

bool TJsonCursor::ReadStringValue(QString& out)
{
    // Most texts hold no escape: they are converted straight from the document.
    SkipWhitespace();
    const size_t start = position_ + 1;
    if (!ReadString(scratch_)) {
        return false;
    }
    // position_ is past the closing quote here. Every escape is longer than the UTF-8 it yields
    // (\n goes from 2 bytes to 1, a surrogate pair from 12 to 4), so equal lengths prove there was
    // none and the raw bytes can be used.
    const size_t rawLength = position_ - 1 - start;
    if (rawLength == scratch_.size()) {
        out = QString::fromUtf8(text_.data() + start, static_cast<qsizetype>(rawLength));
    } else {
        out = QString::fromUtf8(scratch_.data(), static_cast<qsizetype>(scratch_.size()));
    }
    return true;
}

bool TJsonCursor::ReadInteger(std::int64_t& out)
{
    SkipWhitespace();
    const bool negative = position_ < text_.size() && text_[position_] == '-';
    if (negative) {
        ++position_;
    }
    const size_t digitsStart = position_;
    std::int64_t value = 0;
    while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
        // At most 16 digits are added up before the refusal below, so the value cannot overflow 64
        // bits.
        value = value * 10 + (text_[position_] - '0');
        ++position_;
        if (position_ - digitsStart > static_cast<size_t>(kMaxDigits)) {
            return Refuse();
        }
    }
    const size_t digits = position_ - digitsStart;
    if (digits == 0 || (digits > 1 && text_[digitsStart] == '0')) {
        return Refuse();
    }
    if (position_ < text_.size()) {
        const char next = text_[position_];
        if (next == '.' || next == 'e' || next == 'E') {
            return Refuse();
        }
    }
    out = negative ? -value : value;
    return true;
}

bool TJsonCursor::ReadLiteral(TKind kind)
{
    return ReadWord(kind == TKind::True ? "true" : kind == TKind::False ? "false" : "null");
}

bool TJsonCursor::ReadWord(std::string_view word)
{
    SkipWhitespace();
    // substr shortens at the end of the text, so a cut-off "tru" simply compares unequal. "truex"
    // passes here, and the x is left to fail the next comma, bracket or AtEnd check.
    if (text_.substr(position_, word.size()) != word) {
        return Refuse();
    }
    position_ += word.size();
    return true;
}

bool TJsonCursor::ReadScalar(TScalar& value)
{
    // Only the member that matches the kind is written, so a reused value can still hold the text
    // or integer of an earlier read.
    value.kind = Peek();
    switch (value.kind) {
    case TKind::String:
        return ReadStringValue(value.text);
    case TKind::Integer:
        return ReadInteger(value.integer);
    case TKind::True:
    case TKind::False:
    case TKind::Null:
        return ReadLiteral(value.kind);
    case TKind::Array:
    case TKind::Object:
        return SkipValue();
    case TKind::Refused:
        break;
    }
    return false;
}

bool TJsonCursor::SkipValue()
{
    const TKind kind = Peek();
    switch (kind) {
    case TKind::String:
        return ReadString(scratch_);
    case TKind::Integer: {
        std::int64_t ignored = 0;
        return ReadInteger(ignored);
    }
    case TKind::True:
    case TKind::False:
    case TKind::Null:
        return ReadLiteral(kind);
    case TKind::Array:
        // The inner result can be dropped because the loop checks refused_ after each element.
        // Skipped values are still validated in full.
        return ForEachElement([this] { SkipValue(); });
    case TKind::Object:
        return ForEachMember([this](std::string_view) { SkipValue(); });
    case TKind::Refused:
        break;
    }
    return false;
}

bool TJsonCursor::AtEnd()
{
    SkipWhitespace();
    return !refused_ && position_ == text_.size();
}
