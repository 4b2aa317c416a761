#include "platform/AnsiCodePage.h"
#include "skinformat/ComponentText.h"
#include "skinformat/ComponentTextSyntax.h"
#include "support/ByteSource.h"
#include "support/HexDigit.h"
#include "support/TextUtf.h"

#include <charconv>
#include <fstream>
#include <iterator>

using namespace componenttext;

namespace {

// Bounds the recursion, and with it the call stack. Objects and values share the count: the root
// object is at depth 0, its property values at 1, and the elements of a list there at 2. Depth 64
// is refused.
constexpr size_t kMaxDepth = 64;

// One part of a text literal: quoted characters (UTF-8 as in the file) or a #nnn code.
struct LiteralPart
{
    // Selects which of the other two fields counts: code when true, utf8 when false. Parts stay
    // separate because a code is one byte in an 8-bit text but one UTF-16 unit in a WString, and
    // the target type is not known while the literal is read.
    bool isCode = false;
    std::string utf8;
    std::uint32_t code = 0;
};
using Literal = std::vector<LiteralPart>;

// A number as written, not yet converted, since the suffix or the surrounding wrapper decides the
// type. "1.5d" gives text "1.5", isFloat and suffix 'd'; "-$FF" gives text "-$FF" and isHex.
struct NumberToken
{
    std::string text; // without the suffix
    bool isFloat = false;
    bool isHex = false;
    char suffix = 0; // 's', 'd', 'c' in lower case, or 0
};

bool IsHexDigit(char c)
{
    return HexDigitValue(c) >= 0;
}

class TextParser
{
public:
    TextParser(std::string_view text, const TextParseOptions& options) : text_(text), options_(options) {}

    ComponentObject Parse()
    {
        SkipSpace();
        ComponentObject root;
        ParseObject(root, 0);
        SkipSpace();
        // Trailing space and comments are already skipped, so whatever remains is real text, such
        // as a second root object or an extra "end".
        if (!AtEnd()) {
            Error("text after the end of the root object");
        }
        return root;
    }

private:
    // Marked noreturn so that value-returning methods can finish with a call to it. The reported
    // line is where the cursor stands now, so call it before skipping further space.
    [[noreturn]] void Error(const std::string& message) const { throw ComponentTextError(line_, message); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives '\0' beyond the end, so callers can look ahead without a bounds check. A zero byte
    // inside the text looks the same, which is why loops that search for a closing character also
    // test AtEnd.
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    // The one place where line_ goes up. Code that moves pos_ by other means must not step over a
    // newline, or later errors name the wrong line.
    void SkipSpace()
    {
        while (!AtEnd()) {
            char c = Peek();
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && Peek(1) == '/') {
                // Stops in front of the newline so that the outer loop consumes and counts it.
                while (!AtEnd() && Peek() != '\n') {
                    ++pos_;
                }
            } else {
                break;
            }
        }
    }

    void Expect(char c, std::string_view what)
    {
        SkipSpace();
        if (Peek() != c) {
            Error("expected " + std::string(what));
        }
        ++pos_;
    }

    // Returns an empty view when the cursor is not on the start of an identifier. Quoted names
    // therefore never look like keywords, which is how a property called "end" can be written.
    std::string_view PeekWord() const
    {
        size_t end = pos_;
        if (end < text_.size() && IsIdentStart(text_[end])) {
            while (end < text_.size() && IsIdentChar(text_[end])) {
                ++end;
            }
        }
        return text_.substr(pos_, end - pos_);
    }

    std::string_view ReadWord()
    {
        auto word = PeekWord();
        pos_ += word.size();
        return word;
    }

    std::string ReadDottedIdent()
    {
        std::string name(ReadWord());
        // The dot is taken only if an identifier starts right after it, so in "Font. Size" the
        // word ends at "Font" and the dot is left for the caller to refuse.
        while (Peek() == '.' && IsIdentStart(Peek(1))) {
            ++pos_;
            name += '.';
            name += ReadWord();
        }
        return name;
    }

    bool AtKeyword(std::string_view keyword) const
    {
        auto word = PeekWord();
        return SameName(word, keyword);
    }

    // --- objects and properties ---

    void ParseObject(ComponentObject& object, size_t depth)
    {
        if (depth >= kMaxDepth) {
            Error("objects nested too deeply");
        }
        auto keyword = ReadWord();
        std::uint8_t flags = 0;
        if (SameName(keyword, "inherited")) {
            flags = kFilerInherited;
        } else if (SameName(keyword, "inline")) {
            flags = kFilerInline;
        } else if (!SameName(keyword, "object")) {
            Error("expected object, inherited or inline");
        }
        SkipSpace();
        std::string first = ReadName("an object name or class name");
        SkipSpace();
        if (Peek() == ':') {
            ++pos_;
            SkipSpace();
            object.objectName = std::move(first);
            object.className = ReadName("a class name");
        } else {
            object.className = std::move(first);
        }
        if (depth > 0 && options_.isKnownClass && !options_.isKnownClass(object.className)) {
            Error("unknown class " + object.className);
        }
        SkipSpace();
        if (Peek() == '[') {
            ++pos_;
            object.childPosition = ParseIntegerValue("a child position", depth + 1);
            Expect(']', "] after the child position");
            flags |= kFilerChildPos;
            SkipSpace();
        }
        bool explicitFlags = false;
        if (Peek() == '@' && SameName(text_.substr(pos_ + 1, 5), "flags")) {
            pos_ += 6;
            Expect('(', "( after @flags");
            SkipSpace();
            auto value = ParseIntegerToken("object flags");
            Expect(')', ") after the object flags");
            if (value < 0xF0 || value > 0xFF) {
                Error("object flags must be a byte from $F0 to $FF");
            }
            flags = static_cast<std::uint8_t>(value & 0x0F);
            explicitFlags = true;
            if (((flags & kFilerChildPos) != 0) != object.childPosition.has_value()) {
                Error("object flags and child position disagree");
            }
        }
        if (flags != 0 || explicitFlags) {
            object.flags = flags;
        }
        while (true) {
            SkipSpace();
            if (AtEnd()) {
                Error("missing end of object " + object.objectName);
            }
            if (AtKeyword("end")) {
                pos_ += 3;
                break;
            }
            if (AtKeyword("object") || AtKeyword("inherited") || AtKeyword("inline")) {
                object.children.emplace_back();
                ParseObject(object.children.back(), depth + 1);
                continue;
            }
            object.properties.push_back(ParseProperty(depth));
        }
    }

    // Expects the cursor on the first character of the name. The depth passed in is that of the
    // enclosing object or collection, and the value counts one level deeper.
    ComponentProperty ParseProperty(size_t depth)
    {
        ComponentProperty property;
        if (Peek() == '\'' || Peek() == '#') {
            property.name = ToAnsiBytes(ParseLiteral());
        } else if (IsIdentStart(Peek())) {
            property.name = ReadDottedIdent();
        } else {
            Error("expected a property name");
        }
        if (property.name.empty()) {
            Error("empty property name");
        }
        Expect('=', "= after the property name " + property.name);
        property.value = ParseValue(depth + 1);
        return property;
    }

    // Reads one plain word without dots, so a name that contains a dot has to be quoted. A quoted
    // empty name is let through here, and callers that cannot accept one, such as ParseSet, test
    // for it themselves.
    std::string ReadName(std::string_view what)
    {
        std::string name;
        bool quoted = Peek() == '\'' || Peek() == '#';
        if (quoted) {
            name = ToAnsiBytes(ParseLiteral());
        } else {
            name = std::string(ReadWord());
        }
        if (name.empty() && !quoted) {
            Error("expected " + std::string(what));
        }
        // Measured after conversion to the ANSI code page, since the limit applies to the stored
        // bytes and not to the characters in the text.
        CheckShort(name, what);
        return name;
    }

    void CheckShort(const std::string& bytes, std::string_view what)
    {
        if (bytes.size() > 255) {
            Error(std::string(what) + " longer than 255 bytes");
        }
    }

    // --- values ---

    ComponentValue ParseValue(size_t depth)
    {
        if (depth >= kMaxDepth) {
            Error("values nested too deeply");
        }
        SkipSpace();
        char c = Peek();
        if (c == '\'' || c == '#') {
            return CanonicalText(ParseLiteral());
        }
        if (c == '[') {
            return ParseSet();
        }
        if (c == '(') {
            return ParseList(depth);
        }
        if (c == '<') {
            return ParseCollection(depth);
        }
        if (c == '{') {
            return ParseBinary();
        }
        if (c == '@') {
            return ParseDirective();
        }
        if (c == '-' || c == '$' || (c >= '0' && c <= '9')) {
            return NumberValue(ParseNumber());
        }
        if (IsIdentStart(c)) {
            // Catches a forgotten value: with "Left =" followed by "end", the keyword would
            // otherwise be taken as an identifier and the fault would surface much later.
            if (IsBlockKeyword(PeekWord())) {
                Error("expected a value, found " + std::string(PeekWord()));
            }
            std::string word = ReadDottedIdent();
            // The parenthesis must follow the word directly. In a list, "Foo (1 2)" is therefore
            // an identifier followed by a nested list. A word that names no wrapper type also
            // falls through and is read as an identifier.
            if (Peek() == '(') {
                if (auto type = WrapperType(word)) {
                    return ParseWrapper(*type);
                }
            }
            // The whole dotted word is compared, so "True.X" remains an identifier. To store an
            // identifier that is spelled True, the text uses Ident('True').
            if (SameName(word, "True")) {
                return ComponentValue::Bool(true);
            }
            if (SameName(word, "False")) {
                return ComponentValue::Bool(false);
            }
            if (SameName(word, "nil")) {
                return ComponentValue::Simple(ValueType::Nil);
            }
            CheckShort(word, "identifier");
            return ComponentValue::Ident(std::move(word));
        }
        // At the end of the text c is '\0', which matches none of the branches above, so this case
        // is separated from a real unexpected character.
        if (AtEnd()) {
            Error("text ends where a value was expected");
        }
        Error(std::string("unexpected character '") + c + "' where a value was expected");
    }

    // Finds the extent and kind of a number without converting it. The sign comes before the '$',
    // as in "-$FF".
    NumberToken ParseNumber()
    {
        NumberToken token;
        size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        if (Peek() == '$') {
            ++pos_;
            token.isHex = true;
            size_t digits = pos_;
            while (IsHexDigit(Peek())) {
                ++pos_;
            }
            if (pos_ == digits) {
                Error("expected hexadecimal digits after $");
            }
        } else {
            size_t digits = pos_;
            while (Peek() >= '0' && Peek() <= '9') {
                ++pos_;
            }
            if (pos_ == digits) {
                Error("expected a number");
            }
            // A digit must follow the point. "1." leaves the point unread, and the check at the
            // end of this method refuses it.
            if (Peek() == '.' && Peek(1) >= '0' && Peek(1) <= '9') {
                token.isFloat = true;
                ++pos_;
                while (Peek() >= '0' && Peek() <= '9') {
                    ++pos_;
                }
            }
            if ((Peek() == 'e' || Peek() == 'E') &&
                ((Peek(1) >= '0' && Peek(1) <= '9') ||
                 ((Peek(1) == '+' || Peek(1) == '-') && Peek(2) >= '0' && Peek(2) <= '9'))) {
                token.isFloat = true;
                // Skips the 'e' and the character after it, which is either the sign or the first
                // digit. The loop then takes the remaining digits, so "1e5" and "1e+5" both end in
                // the right place.
                pos_ += 2;
                while (Peek() >= '0' && Peek() <= '9') {
                    ++pos_;
                }
            }
        }
        token.text = std::string(text_.substr(start, pos_ - start));
        char suffix = static_cast<char>(Peek() | 0x20);
        // Hexadecimal numbers take no suffix, as 'c' and 'd' are digits there. The letter must
        // also end the word, so "1d5" is not read as a Date followed by 5.
        if (!token.isHex && (suffix == 's' || suffix == 'd' || suffix == 'c') && !IsIdentChar(Peek(1))) {
            token.suffix = suffix;
            ++pos_;
        }
        // Without this check "(12abc)" would silently become two list elements, 12 and the
        // identifier abc.
        if (IsIdentChar(Peek()) || Peek() == '.') {
            Error("malformed number " + token.text);
        }
        return token;
    }

    // Accepts -2^63 to 2^63-1. Hexadecimal is a plain magnitude and not a bit pattern: $FF is 255,
    // -$FF is -255, and $FFFFFFFFFFFFFFFF is out of range.
    std::int64_t IntegerOf(const NumberToken& token)
    {
        if (token.isFloat) {
            Error("expected an integer, found " + token.text);
        }
        bool negative = token.text[0] == '-';
        std::string_view digits(token.text);
        // The sign and the '$' are removed first because from_chars accepts neither for an
        // unsigned number.
        digits.remove_prefix(negative ? 1 : 0);
        if (token.isHex) {
            digits.remove_prefix(1);
        }
        std::uint64_t magnitude = 0;
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, token.isHex ? 16 : 10);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
            Error("integer out of range: " + token.text);
        }
        constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
        if (negative) {
            if (magnitude > kLimit) {
                Error("integer out of range: " + token.text);
            }
            // The magnitude 2^63 has no positive int64 counterpart to negate, so the minimum is
            // returned directly.
            return magnitude == kLimit ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
        }
        if (magnitude >= kLimit) {
            Error("integer out of range: " + token.text);
        }
        return static_cast<std::int64_t>(magnitude);
    }

    // For places that need a bare integer and no wrapper. "5c" is refused because of its suffix,
    // "5.0" in IntegerOf.
    std::int64_t ParseIntegerToken(std::string_view what)
    {
        SkipSpace();
        char c = Peek();
        if (c != '-' && c != '$' && !(c >= '0' && c <= '9')) {
            Error("expected " + std::string(what));
        }
        auto token = ParseNumber();
        if (token.suffix != 0) {
            Error("expected an integer for " + std::string(what));
        }
        return IntegerOf(token);
    }

    // An Int8/Int16/Int32 value: an integer literal or Int8(...)/Int16(...)/Int32(...). Any value is
    // read first and then refused, so it counts against the nesting limit like every other value.
    IntegerValue ParseIntegerValue(std::string_view what, size_t depth)
    {
        SkipSpace();
        auto value = ParseValue(depth);
        if (value.type != ValueType::Int8 && value.type != ValueType::Int16 && value.type != ValueType::Int32) {
            Error(std::string(what) + " must be a 32-bit integer");
        }
        // The type test above guarantees that AsInteger has a value and that it fits 32 bits. An
        // integer that needs Int64, such as 5000000000, has already been refused.
        return IntegerValue{value.type, static_cast<std::int32_t>(*value.AsInteger())};
    }

    template <typename T>
    T FloatOf(const NumberToken& token)
    {
        // from_chars does not depend on the locale, so the decimal point is always '.'. Converting
        // straight to T rounds once and applies the range of that type: "1e39s" is refused because
        // it exceeds a Single.
        T value{};
        auto result = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        if (result.ec != std::errc() || result.ptr != token.text.data() + token.text.size()) {
            Error("number out of range: " + token.text);
        }
        return value;
    }

    ComponentValue NumberValue(const NumberToken& token)
    {
        switch (token.suffix) {
        case 's':
            return ComponentValue::SingleFloat(FloatOf<float>(token));
        case 'd':
            return ComponentValue::DateValue(FloatOf<double>(token));
        case 'c':
            // Refusing "1.5c" avoids any rounding. The amount 1.5 is written as 15000c.
            if (token.isFloat) {
                Error("currency is written in whole ten-thousandths: " + token.text);
            }
            return ComponentValue::CurrencyValue(IntegerOf(token));
        default:
            break;
        }
        if (token.isFloat) {
            return ComponentValue::ExtendedFloat(FloatOf<long double>(token));
        }
        return ComponentValue::Int(IntegerOf(token));
    }

    // Raw IEEE bits written as $hex with at most `digits` digits.
    std::vector<std::uint8_t> RawBits(size_t bytes)
    {
        ++pos_; // '$'
        size_t start = pos_;
        while (IsHexDigit(Peek())) {
            ++pos_;
        }
        size_t count = pos_ - start;
        if (count == 0 || count > bytes * 2) {
            Error("expected up to " + std::to_string(bytes * 2) + " hexadecimal digits");
        }
        std::vector<std::uint8_t> little(bytes, 0); // little-endian
        for (size_t i = 0; i < count; ++i) {
            size_t nibble = count - 1 - i; // position from the low end
            auto digit = static_cast<std::uint8_t>(HexDigitValue(text_[start + i]));
            little[nibble / 2] |= static_cast<std::uint8_t>(nibble % 2 ? digit << 4 : digit);
        }
        return little;
    }

    // Entered with the cursor on the opening parenthesis. It forces the type that the plain
    // notation would not choose, such as Int32(5) for a number that fits a smaller width.
    ComponentValue ParseWrapper(ValueType type)
    {
        ++pos_; // '('
        SkipSpace();
        ComponentValue value;
        switch (type) {
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64: {
            auto number = ParseIntegerToken("an integer");
            try {
                value = ComponentValue::IntOf(type, number);
            } catch (const std::out_of_range&) {
                // Rethrown as a text error so that the user gets the line number.
                Error("integer does not fit " + std::string(ValueTypeName(type)));
            }
            break;
        }
        case ValueType::Currency:
            value = ComponentValue::CurrencyValue(ParseIntegerToken("ten-thousandths"));
            break;
        case ValueType::Single:
        case ValueType::Double:
        case ValueType::Date:
        case ValueType::Extended:
            value = ParseFloatArgument(type);
            break;
        default: {
            if (Peek() != '\'' && Peek() != '#') {
                Error("expected a text in " + std::string(ValueTypeName(type)) + "(...)");
            }
            value = TypedText(type, ParseLiteral());
            break;
        }
        }
        Expect(')', ") after " + std::string(ValueTypeName(type)) + "(...");
        return value;
    }

    // A '$' here means raw IEEE bits and not an integer value: Single($3FC00000) is 1.5. This
    // allows NaN and infinities, which the decimal branch cannot read.
    ComponentValue ParseFloatArgument(ValueType type)
    {
        if (Peek() == '$') {
            if (type == ValueType::Extended) {
                auto little = RawBits(10);
                ExtendedBytes bytes{};
                std::copy(little.begin(), little.end(), bytes.begin());
                return {type, bytes};
            }
            auto little = RawBits(type == ValueType::Single ? 4 : 8);
            std::uint64_t bits = 0;
            // Joins the bytes from the highest down, so 00 00 C0 3F becomes 0x3FC00000. A Single
            // also travels in a 64-bit variable, with the upper half zero.
            for (size_t i = little.size(); i-- > 0;) {
                bits = (bits << 8) | little[i];
            }
            return {type, bits};
        }
        char c = Peek();
        if (c != '-' && !(c >= '0' && c <= '9')) {
            Error("expected a number in " + std::string(ValueTypeName(type)) + "(...)");
        }
        auto token = ParseNumber();
        // The wrapper already names the type, so a suffix would be redundant or would contradict
        // it.
        if (token.suffix != 0) {
            Error("no suffix inside " + std::string(ValueTypeName(type)) + "(...)");
        }
        switch (type) {
        case ValueType::Single:
            return ComponentValue::SingleFloat(FloatOf<float>(token));
        case ValueType::Double:
            return ComponentValue::DoubleFloat(FloatOf<double>(token));
        case ValueType::Date:
            return ComponentValue::DateValue(FloatOf<double>(token));
        default:
            return ComponentValue::ExtendedFloat(FloatOf<long double>(token));
        }
    }

    ComponentValue ParseSet()
    {
        ++pos_; // '['
        std::vector<std::string> members;
        SkipSpace();
        // The empty set is handled before the loop because the loop requires a member after the
        // bracket and after each comma. That is also why "[a,]" is refused.
        if (Peek() == ']') {
            ++pos_;
            return ComponentValue::SetOf(std::move(members));
        }
        while (true) {
            SkipSpace();
            std::string member = ReadName("a set member");
            if (member.empty()) {
                Error("empty set member");
            }
            members.push_back(std::move(member));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                break;
            }
            Error("expected , or ] in a set");
        }
        return ComponentValue::SetOf(std::move(members));
    }

    // Elements are separated by space alone, and a comma is an error in ParseValue. Adjacent texts
    // stay separate elements unless a '+' joins them, so ('a' 'b') has two and ('a' + 'b') has
    // one.
    ComponentValue ParseList(size_t depth)
    {
        ++pos_; // '('
        std::vector<ComponentValue> elements;
        while (true) {
            SkipSpace();
            if (Peek() == ')') {
                ++pos_;
                break;
            }
            if (AtEnd()) {
                Error("missing ) at the end of a list");
            }
            auto element = ParseValue(depth + 1);
            // Refused here, where the line is known, because the binary form cannot hold a Null
            // inside a list.
            if (element.type == ValueType::Null) {
                Error("@null cannot stand in a list");
            }
            elements.push_back(std::move(element));
        }
        return ComponentValue::ListOf(std::move(elements));
    }

    // Each item is closed by its own "end" and the collection by '>'. The usual "end>" needs no
    // space, since the word stops at the '>'.
    ComponentValue ParseCollection(size_t depth)
    {
        ++pos_; // '<'
        std::vector<CollectionItem> items;
        while (true) {
            SkipSpace();
            if (Peek() == '>') {
                ++pos_;
                break;
            }
            if (!AtKeyword("item")) {
                Error("expected item or > in a collection");
            }
            pos_ += 4;
            CollectionItem item;
            SkipSpace();
            if (Peek() == '[') {
                ++pos_;
                item.order = ParseIntegerValue("a collection item order", depth + 1);
                Expect(']', "] after the item order");
            }
            while (true) {
                SkipSpace();
                if (AtEnd()) {
                    Error("missing end of a collection item");
                }
                if (AtKeyword("end")) {
                    pos_ += 3;
                    break;
                }
                // Uses the collection's own depth, so the values of an item count one level below
                // the collection, just as the item order does.
                item.properties.push_back(ParseProperty(depth));
            }
            items.push_back(std::move(item));
        }
        return ComponentValue::CollectionOf(std::move(items));
    }

    ComponentValue ParseBinary()
    {
        ++pos_; // '{'
        std::vector<std::uint8_t> bytes;
        int pending = -1;
        while (true) {
            SkipSpace();
            if (AtEnd()) {
                Error("missing } at the end of binary data");
            }
            char c = Peek();
            if (c == '}') {
                ++pos_;
                break;
            }
            if (!IsHexDigit(c)) {
                Error(std::string("unexpected character '") + c + "' in binary data");
            }
            ++pos_;
            if (pending < 0) {
                pending = HexDigitValue(c);
            } else {
                bytes.push_back(static_cast<std::uint8_t>(pending << 4 | HexDigitValue(c)));
                pending = -1;
            }
        }
        if (pending >= 0) {
            Error("odd number of hexadecimal digits in binary data");
        }
        return ComponentValue::BinaryData(std::move(bytes));
    }

    ComponentValue ParseDirective()
    {
        ++pos_; // '@'
        auto word = ReadWord();
        if (SameName(word, "null")) {
            return ComponentValue::Simple(ValueType::Null);
        }
        bool picture = SameName(word, "picture");
        if (!picture && !SameName(word, "file")) {
            Error("unknown directive @" + std::string(word));
        }
        Expect('(', "( after @" + std::string(word));
        SkipSpace();
        std::string path;
        if (Peek() == '\'' || Peek() == '#') {
            // In a quoted path a #nnn code is a UTF-16 unit, as in a bare text, and not a byte.
            path = ToUtf8(ParseLiteral());
        } else {
            // An unquoted path runs to the first ')' or the end of the line and may contain
            // spaces. A path that itself contains ')' must be quoted.
            size_t start = pos_;
            while (!AtEnd() && Peek() != ')' && Peek() != '\n') {
                ++pos_;
            }
            path = std::string(text_.substr(start, pos_ - start));
            while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == '\r')) {
                path.pop_back();
            }
        }
        if (path.empty()) {
            Error("empty file name in @" + std::string(word));
        }
        Expect(')', ") after the file name");
        std::vector<std::uint8_t> bytes;
        // The u8string constructor makes the path read these bytes as UTF-8. A plain std::string
        // would be taken in the platform's own narrow encoding.
        std::filesystem::path file(std::u8string(path.begin(), path.end()));
        try {
            bytes = options_.loadFile ? options_.loadFile(file) : ReadWholeFile((options_.baseFolder / file).string());
        } catch (const std::exception& error) {
            Error(std::string("cannot read ") + path + ": " + error.what());
        }
        if (!picture) {
            return ComponentValue::BinaryData(std::move(bytes));
        }
        try {
            return ComponentValue::BinaryData(MakePictureData(bytes));
        } catch (const std::invalid_argument& error) {
            Error(path + ": " + error.what());
        }
    }

    // --- text literals ---

    Literal ParseLiteral()
    {
        Literal parts;
        while (true) {
            if (Peek() == '\'') {
                ++pos_;
                LiteralPart part;
                while (true) {
                    // A quoted part must close on its own line. This reports a missing quote where
                    // it happened and keeps the line count right, as the loop moves pos_ without
                    // counting newlines.
                    if (AtEnd() || Peek() == '\n') {
                        Error("unterminated text");
                    }
                    if (Peek() == '\'') {
                        // Two quotes in a row stand for one quote character, so 'it''s' gives
                        // it's.
                        if (Peek(1) == '\'') {
                            part.utf8 += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    part.utf8 += Peek();
                    ++pos_;
                }
                parts.push_back(std::move(part));
            } else if (Peek() == '#') {
                ++pos_;
                bool hex = Peek() == '$';
                if (hex) {
                    ++pos_;
                }
                size_t start = pos_;
                // Takes as many digits as follow: #1310 is the single code 1310. Code 13 followed
                // by the characters 10 is written #13'10'.
                while (hex ? IsHexDigit(Peek()) : (Peek() >= '0' && Peek() <= '9')) {
                    ++pos_;
                }
                std::uint32_t code = 0;
                auto result = std::from_chars(text_.data() + start, text_.data() + pos_, code, hex ? 16 : 10);
                // The limit is one UTF-16 unit. A character above U+FFFF takes two codes, for
                // example #$D83D#$DE00 for U+1F600.
                if (pos_ == start || result.ec != std::errc() || code > 0xFFFF) {
                    Error("bad character code after #");
                }
                parts.push_back(LiteralPart{true, {}, code});
            } else {
                break;
            }
            if (Peek() == '\'' || Peek() == '#') {
                continue;
            }
            // A '+' may follow after spaces, comments or line breaks. If none does, position and
            // line go back to the end of the literal, so that an error raised while converting it
            // does not name a later line.
            size_t savedPos = pos_;
            int savedLine = line_;
            SkipSpace();
            if (Peek() == '+') {
                ++pos_;
                SkipSpace();
                if (Peek() != '\'' && Peek() != '#') {
                    Error("expected a text after +");
                }
                continue;
            }
            pos_ = savedPos;
            line_ = savedLine;
            break;
        }
        return parts;
    }

    void CheckUtf8(const std::string& utf8)
    {
        // Malformed input does not come back unchanged from the trip through UTF-16, so comparing
        // with the original detects it.
        if (Utf16ToUtf8(Utf8ToUtf16(utf8)) != utf8) {
            Error("invalid UTF-8 in a text");
        }
    }

    std::uint8_t ByteCode(std::uint32_t code)
    {
        if (code > 0xFF) {
            Error("character code #" + std::to_string(code) + " is above 255 in an 8-bit text");
        }
        return static_cast<std::uint8_t>(code);
    }

    // 8-bit texts in the ANSI code page: quoted characters converted, #nnn one byte.
    std::string ToAnsiBytes(const Literal& literal)
    {
        std::string bytes;
        for (const auto& part : literal) {
            if (part.isCode) {
                // Codes bypass the code page conversion, so a byte that belongs to no character
                // can still be written.
                bytes += static_cast<char>(ByteCode(part.code));
                continue;
            }
            CheckUtf8(part.utf8);
            std::string ansi = platform::Utf8ToAnsi(part.utf8);
            // Converting back reveals characters that the code page replaced or dropped, so they
            // raise an error and are not stored altered.
            if (platform::AnsiToUtf8(ansi) != part.utf8) {
                Error("text has characters outside the ANSI code page: " + part.utf8);
            }
            bytes += ansi;
        }
        return bytes;
    }

    // UTF8String: quoted characters as they are, #nnn one byte.
    std::string ToUtf8Bytes(const Literal& literal)
    {
        std::string bytes;
        for (const auto& part : literal) {
            if (part.isCode) {
                bytes += static_cast<char>(ByteCode(part.code));
            } else {
                CheckUtf8(part.utf8);
                bytes += part.utf8;
            }
        }
        return bytes;
    }

    // WString and bare literals: #nnn is one UTF-16 code unit.
    std::u16string ToUtf16(const Literal& literal)
    {
        std::u16string text;
        for (const auto& part : literal) {
            if (part.isCode) {
                // Units are appended without pairing checks, so a lone surrogate written as a code
                // is kept.
                text += static_cast<char16_t>(part.code);
            } else {
                CheckUtf8(part.utf8);
                text += Utf8ToUtf16(part.utf8);
            }
        }
        return text;
    }

    std::string ToUtf8(const Literal& literal) { return Utf16ToUtf8(ToUtf16(literal)); }

    // Chooses the type of a text written without a wrapper. Codes count too: 'a'#13 is all ASCII,
    // while 'a'#200 becomes a WString that holds the unit 200.
    ComponentValue CanonicalText(const Literal& literal)
    {
        std::u16string text = ToUtf16(literal);
        bool ascii = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
        if (!ascii) {
            return ComponentValue::WideString(std::move(text));
        }
        // Every unit is below 0x80 at this point, so narrowing to char loses nothing.
        return ComponentValue::AnsiString(std::string(text.begin(), text.end()));
    }

    // Conversion follows the named type, so #200 is the byte C8 in String, LString, UTF8String and
    // Ident, but a 16-bit unit in WString. Of these, String and Ident carry the 255 byte limit.
    ComponentValue TypedText(ValueType type, const Literal& literal)
    {
        switch (type) {
        case ValueType::String: {
            auto bytes = ToAnsiBytes(literal);
            CheckShort(bytes, "String value");
            return {type, std::move(bytes)};
        }
        case ValueType::Ident: {
            auto bytes = ToAnsiBytes(literal);
            CheckShort(bytes, "identifier");
            return {type, std::move(bytes)};
        }
        case ValueType::LString:
            return {type, ToAnsiBytes(literal)};
        case ValueType::UTF8String:
            return {type, ToUtf8Bytes(literal)};
        default:
            return {ValueType::WString, ToUtf16(literal)};
        }
    }

    // This view and the options reference below are not copies, so the caller's text and options
    // must outlive the parser. ParseComponentText ensures that by using the parser within a single
    // expression.
    std::string_view text_;
    const TextParseOptions& options_;
    size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

ComponentObject ParseComponentText(std::string_view text, const TextParseOptions& options)
{
    return TextParser(text, options).Parse();
}
