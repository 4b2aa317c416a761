/*
 * Turns a tree of component objects into indented text. The printer walks the tree depth first:
 * each object writes a header line, its properties, its children and a closing "end". Property
 * values come back as strings, which the property line then appends to one shared output buffer.
 * Where a short spelling would lose the stored type or exact bits, the value is written with a
 * type tag, as hex, or as character codes. Text values pass through a literal builder that handles
 * quoting and line wrapping.
 */
#include "platform/AnsiCodePage.h"
#include "skinformat/ComponentText.h"
#include "skinformat/ComponentTextSyntax.h"
#include "support/TextUtf.h"

#include <bit>
#include <charconv>
#include <cmath>

using namespace componenttext;

namespace {

// Printable characters per quoted part before a literal is continued on the next line with "+".
constexpr size_t kLiteralWrap = 64;
// Bytes of binary data per line.
constexpr size_t kBinaryBytesPerLine = 32;

std::string Indent(int level)
{
    return std::string(static_cast<size_t>(level) * 2, ' ');
}

// Builds a text literal from printable characters and #nnn codes, wrapping long ones.
class LiteralBuilder
{
public:
    explicit LiteralBuilder(int indent) : indent_(indent) {}

    // Takes one whole character, which may be several UTF-8 bytes, and counts it as one column. An
    // apostrophe is doubled inside the quotes, so It's becomes 'It''s'.
    void Char(std::string_view utf8)
    {
        // The wrap is held back until more text arrives. Breaking as soon as the limit is reached
        // would leave a dangling "+" after a literal of exactly 64 characters.
        if (wrapPending_) {
            CloseQuote();
            MaybeWrap();
        }
        if (!inQuote_) {
            out_ += '\'';
            inQuote_ = true;
        }
        out_ += utf8 == "'" ? "''" : std::string(utf8);
        ++width_;
        if (width_ >= kLiteralWrap) {
            wrapPending_ = true;
        }
    }

    // Codes stand outside the quotes, so an open quote is closed first and the next Char opens a
    // new one: a, line feed, b gives 'a'#10'b'.
    void Code(std::uint32_t code)
    {
        CloseQuote();
        MaybeWrap();
        out_ += '#';
        out_ += std::to_string(code);
        // A flat estimate of the width, whatever the number of digits; it only decides where to
        // wrap.
        width_ += 3;
        if (width_ >= kLiteralWrap) {
            wrapPending_ = true;
        }
    }

    // Ends the literal and moves the text out, so a builder serves for one literal. With no input
    // it still yields a pair of quotes, since a value needs some token.
    std::string Finish()
    {
        CloseQuote();
        if (out_.empty()) {
            out_ = "''";
        }
        return std::move(out_);
    }

private:
    void CloseQuote()
    {
        if (inQuote_) {
            out_ += '\'';
            inQuote_ = false;
        }
    }

    // Must run with the quote closed, because the "+" and the line break belong between quoted
    // parts. The continuation is indented one level deeper than the literal's owner.
    void MaybeWrap()
    {
        if (wrapPending_) {
            out_ += " +\n" + Indent(indent_ + 1);
            wrapPending_ = false;
            width_ = 0;
        }
    }

    int indent_;
    std::string out_;
    bool inQuote_ = false;
    bool wrapPending_ = false;
    size_t width_ = 0;
};

bool IsPrintableAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

// Feeds UTF-8 text (known valid) character by character; ASCII control characters become codes.
void AddUtf8Text(LiteralBuilder& builder, std::string_view utf8)
{
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: 0x41 is 1 byte, 0xC3 is 2, 0xE2 is 3, 0xF0 is
        // 4. Continuation bytes are not checked, which is why callers test validity first.
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead < 0x80 && !IsPrintableAscii(lead)) {
            builder.Code(lead);
        } else {
            builder.Char(utf8.substr(i, length));
        }
        i += length;
    }
}

// Feeds bytes one by one: printable ASCII as characters, every other byte as a code.
void AddRawBytes(LiteralBuilder& builder, std::string_view bytes)
{
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (IsPrintableAscii(byte)) {
            // The view points at the loop's own copy of the byte, which is enough because Char
            // copies the text before it returns.
            builder.Char(std::string_view(&c, 1));
        } else {
            builder.Code(byte);
        }
    }
}

// Text counts as valid when a trip through UTF-16 and back reproduces the same bytes.
bool IsValidUtf8(const std::string& text)
{
    return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

// An 8-bit text in the ANSI code page: readable characters where the code page converts both ways
// exactly, byte codes otherwise.
std::string AnsiLiteral(const std::string& bytes, int indent)
{
    LiteralBuilder builder(indent);
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string utf8 = ascii ? bytes : platform::AnsiToUtf8(bytes);
    // Pure ASCII skips the code page. Other text must survive the conversion in both directions;
    // if it doesn't, the whole string falls back to bytes, so even its convertible non-ASCII
    // characters become codes.
    if (ascii || (IsValidUtf8(utf8) && platform::Utf8ToAnsi(utf8) == bytes)) {
        AddUtf8Text(builder, utf8);
    } else {
        AddRawBytes(builder, bytes);
    }
    return builder.Finish();
}

std::string Utf8Literal(const std::string& bytes, int indent)
{
    LiteralBuilder builder(indent);
    if (IsValidUtf8(bytes)) {
        AddUtf8Text(builder, bytes);
    } else {
        AddRawBytes(builder, bytes);
    }
    return builder.Finish();
}

std::string Utf16Literal(const std::u16string& text, int indent)
{
    LiteralBuilder builder(indent);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A proper surrogate pair is one character and takes both units, hence the extra step of
        // i. An unpaired half has no UTF-8 form and is written as its number, so 0xD800 becomes
        // #55296.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            builder.Char(Utf16ToUtf8(text.substr(i, 2)));
            ++i;
        } else if (high || low || unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
            builder.Code(unit);
        } else {
            builder.Char(Utf16ToUtf8(std::u16string_view(&text[i], 1)));
        }
    }
    return builder.Finish();
}

// A name: bare when it is an identifier that reads back as one, else quoted.
std::string FormatName(const std::string& name, bool dotted, int indent)
{
    // Only the part before the first dot can be mistaken for a block keyword: end.x is quoted,
    // while x.end stays bare when dots are allowed.
    std::string_view first = std::string_view(name).substr(0, name.find('.'));
    if (IsIdentifier(name, dotted) && !IsBlockKeyword(first)) {
        return name;
    }
    return AnsiLiteral(name, indent);
}

// Fills from the right with the lowest digits, padding with zeros and dropping bits that don't
// fit. Hex(10, 2) gives 0A.
std::string Hex(std::uint64_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

// Shortest decimal that reads back as the same number, always with a "." or an exponent.
template <typename T>
std::string FloatText(T value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    // A whole number such as 1 would otherwise look like an integer, so it becomes 1.0. Callers
    // rule out infinity and NaN beforehand, as those would get the suffix too.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Compares bit patterns rather than values, because 0.0 == -0.0 would hide a lost sign.
template <typename T, typename Bits>
bool ReadsBack(const std::string& text, T value)
{
    T parsed{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return result.ec == std::errc() && std::bit_cast<Bits>(parsed) == std::bit_cast<Bits>(value);
}

// Holds the options by reference, so they must outlive the printer. Print moves the buffer out,
// which makes an instance good for one run.
class TextPrinter
{
public:
    explicit TextPrinter(const TextPrintOptions& options) : options_(options) {}

    std::string Print(const ComponentObject& root)
    {
        PrintObject(root, 0);
        return std::move(out_);
    }

private:
    void PrintObject(const ComponentObject& object, int indent)
    {
        std::uint8_t flags = object.flags.value_or(0);
        // Inline wins when both bits are set. The implied flags then lack the inherited bit, so
        // the comparison below writes the full flags out.
        std::string keyword = (flags & kFilerInline) ? "inline" : (flags & kFilerInherited) ? "inherited" : "object";
        std::string header = Indent(indent) + keyword + ' ';
        if (!object.objectName.empty()) {
            header += FormatName(object.objectName, false, indent) + ": ";
        }
        header += FormatName(object.className, false, indent);
        if (object.childPosition) {
            header += " [" + IntegerText(object.childPosition->type, object.childPosition->value) + ']';
        }
        // The flags the keyword and the position express; anything else is written out.
        std::uint8_t implied = static_cast<std::uint8_t>((keyword == "inline"      ? kFilerInline
                                                          : keyword == "inherited" ? kFilerInherited
                                                                                   : 0) |
                                                         (object.childPosition ? kFilerChildPos : 0));
        // Absent flags and flags of zero are different states. An object with no flags matches the
        // empty optional and prints nothing extra, while one with a stored 0 prints @flags($F0).
        std::optional<std::uint8_t> impliedFlags;
        if (implied != 0) {
            impliedFlags = implied;
        }
        if (object.flags != impliedFlags) {
            header += " @flags($" + Hex(0xF0u | flags, 2) + ')';
        }
        out_ += header + '\n';
        PrintProperties(object.properties, indent + 1, object.objectName);
        for (const auto& child : object.children) {
            PrintObject(child, indent + 1);
        }
        out_ += Indent(indent) + "end\n";
    }

    void PrintProperties(const std::vector<ComponentProperty>& properties, int indent, const std::string& owner)
    {
        for (const auto& property : properties) {
            // ValueText returns its text instead of appending it, and its collection case restores
            // out_ before returning, so the finished line lands after the earlier ones.
            out_ += Indent(indent) + FormatName(property.name, true, indent) + " = " +
                    ValueText(property.value, indent, owner, property.name) + '\n';
        }
    }

    // Bare digits stand for the narrowest type that holds the number, as chosen by
    // ComponentValue::Int. A 5 stored as Int8 prints as 5, but stored as Int16 it prints as
    // Int16(5).
    static std::string IntegerText(ValueType type, std::int64_t value)
    {
        std::string digits = std::to_string(value);
        if (ComponentValue::Int(value).type == type) {
            return digits;
        }
        return std::string(ValueTypeName(type)) + '(' + digits + ')';
    }

    // The owner and property name are passed down only so that binary data found inside can be
    // offered to the picture callback with its origin.
    std::string ValueText(const ComponentValue& value, int indent, const std::string& owner, const std::string& name)
    {
        switch (value.type) {
        case ValueType::Null:
            return "@null";
        case ValueType::Nil:
            return "nil";
        case ValueType::False:
            return "False";
        case ValueType::True:
            return "True";
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            return IntegerText(value.type, std::get<std::int64_t>(value.data));
        case ValueType::Currency:
            // Prints the raw count of ten-thousandths, not a decimal amount: 1.25 is stored as
            // 12500 and printed as 12500c. This avoids rounding.
            return std::to_string(std::get<std::int64_t>(value.data)) + 'c';
        // The decimal form is used only if parsing it restores the same bits. Infinity and NaN go
        // straight to hex, so positive infinity prints as Single($7F800000).
        case ValueType::Single: {
            auto bits = static_cast<std::uint32_t>(std::get<std::uint64_t>(value.data));
            float number = std::bit_cast<float>(bits);
            if (std::isfinite(number)) {
                auto text = FloatText(number);
                if (ReadsBack<float, std::uint32_t>(text, number)) {
                    return text + 's';
                }
            }
            return "Single($" + Hex(bits, 8) + ')';
        }
        case ValueType::Double:
        case ValueType::Date: {
            auto bits = std::get<std::uint64_t>(value.data);
            double number = std::bit_cast<double>(bits);
            bool isDate = value.type == ValueType::Date;
            if (std::isfinite(number)) {
                auto text = FloatText(number);
                if (ReadsBack<double, std::uint64_t>(text, number)) {
                    // A decimal without suffix or tag is how Extended values are written, so Date
                    // carries a d and Double a wrapper.
                    return isDate ? text + 'd' : "Double(" + text + ')';
                }
            }
            return std::string(isDate ? "Date" : "Double") + "($" + Hex(bits, 16) + ')';
        }
        case ValueType::Extended:
            return ExtendedText(std::get<ExtendedBytes>(value.data));
        case ValueType::String:
        case ValueType::LString: {
            const auto& bytes = std::get<std::string>(value.data);
            bool ascii =
                std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            // An untagged ASCII literal means String up to 255 bytes and LString above that. Any
            // other pairing, or non-ASCII bytes, needs the type name in front.
            bool canonical = ascii && ((value.type == ValueType::String) == (bytes.size() <= 255));
            std::string literal = AnsiLiteral(bytes, indent);
            return canonical ? literal : std::string(ValueTypeName(value.type)) + '(' + literal + ')';
        }
        case ValueType::UTF8String:
            return "UTF8String(" + Utf8Literal(std::get<std::string>(value.data), indent) + ')';
        case ValueType::WString: {
            const auto& text = std::get<std::u16string>(value.data);
            bool ascii = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
            std::string literal = Utf16Literal(text, indent);
            // The counterpart of the rule for byte strings: an untagged literal with non-ASCII
            // content is wide, so ASCII-only wide text, including empty text, must be tagged.
            return ascii ? "WString(" + literal + ')' : literal;
        }
        case ValueType::Ident: {
            const auto& identifier = std::get<std::string>(value.data);
            // Words such as True or nil are legal identifiers but would read as other values, so
            // they are wrapped as Ident('True').
            if (IsIdentifier(identifier, true) && !IsReservedValueWord(identifier)) {
                return identifier;
            }
            return "Ident(" + AnsiLiteral(identifier, indent) + ')';
        }
        case ValueType::Set: {
            std::string text = "[";
            const auto& members = std::get<std::vector<std::string>>(value.data);
            for (size_t i = 0; i < members.size(); ++i) {
                text += (i ? ", " : "") + FormatName(members[i], false, indent);
            }
            return text + ']';
        }
        case ValueType::List: {
            const auto& elements = std::get<std::vector<ComponentValue>>(value.data);
            if (elements.empty()) {
                return "()";
            }
            std::string text = "(";
            for (const auto& element : elements) {
                text += '\n' + Indent(indent + 1) + ValueText(element, indent + 1, owner, name);
            }
            return text + ')';
        }
        case ValueType::Collection: {
            const auto& items = std::get<std::vector<CollectionItem>>(value.data);
            if (items.empty()) {
                return "<>";
            }
            // PrintProperties writes to out_, so the text printed so far is set aside and the
            // collection is built in the emptied buffer. Nested collections repeat this and each
            // restores its caller's buffer.
            std::string saved = std::move(out_);
            out_.clear();
            out_ += "<";
            for (const auto& item : items) {
                out_ += '\n' + Indent(indent + 1) + "item";
                if (item.order) {
                    out_ += " [" + IntegerText(item.order->type, item.order->value) + ']';
                }
                out_ += '\n';
                // Items have no name of their own here, so the enclosing object stays the owner
                // while each item property supplies its own name.
                PrintProperties(item.properties, indent + 2, owner);
                out_ += Indent(indent + 1) + "end";
            }
            out_ += '>';
            std::string text = std::move(out_);
            out_ = std::move(saved);
            return text;
        }
        case ValueType::Binary:
            return BinaryText(std::get<std::vector<std::uint8_t>>(value.data), indent, owner, name);
        }
        return "@null";
    }

    static std::string ExtendedText(const ExtendedBytes& bytes)
    {
        // The check runs on the ten stored bytes rather than on a long double, whose size and
        // padding vary by platform. A value the platform can't hold exactly, or an unusual
        // encoding, falls through to hex.
        long double number = ExtendedToLongDouble(bytes);
        if (std::isfinite(number)) {
            auto text = FloatText(number);
            long double parsed = 0;
            auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
            if (result.ec == std::errc() && LongDoubleToExtended(parsed) == bytes) {
                return text;
            }
        }
        std::string hex;
        // Bytes are stored lowest first, so they are walked backwards to put sign and exponent in
        // front. Positive infinity gives 7FFF8000000000000000.
        for (size_t i = bytes.size(); i-- > 0;) {
            hex += Hex(bytes[i], 2);
        }
        return "Extended($" + hex + ')';
    }

    std::string BinaryText(const std::vector<std::uint8_t>& bytes, int indent, const std::string& owner,
                           const std::string& name)
    {
        if (options_.savePicture) {
            if (auto image = LocatePictureImage(bytes)) {
                auto file = std::span(bytes).subspan(image->offset, image->size);
                // A picture is replaced by a file reference only if wrapping the image again gives
                // exactly the original bytes. Otherwise the header details would be lost, and the
                // data stays as hex.
                if (MakePictureData(file) == bytes) {
                    // The callback gets a view into the property's bytes, not a copy. If it
                    // returns no path, printing goes on with the hex form.
                    if (auto path = options_.savePicture(PictureValue{owner, name, image->format, file})) {
                        return "@picture(" + Utf8Literal(*path, indent) + ')';
                    }
                }
            }
        }
        if (bytes.empty()) {
            return "{}";
        }
        std::string text = "{";
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Starts a new line before bytes 0, 32, 64 and so on, so 33 bytes take two lines and
            // the closing brace follows the last byte directly.
            if (i % kBinaryBytesPerLine == 0) {
                text += '\n' + Indent(indent + 1);
            }
            text += Hex(bytes[i], 2);
        }
        return text + '}';
    }

    const TextPrintOptions& options_;
    std::string out_;
};

} // namespace

std::string PrintComponentText(const ComponentObject& root, const TextPrintOptions& options)
{
    return TextPrinter(options).Print(root);
}
