/*
 * Builds and reads the typed values of a component tree. Factory functions pair a type tag with
 * the matching payload in a variant, and the accessors look at the tag before they fetch the
 * payload, so the two must agree. Floating-point values are kept as bit patterns or raw bytes so
 * that signed zeros and exact encodings are preserved. Two conversion functions at the end
 * translate between long double and the ten-byte extended format.
 */
#include "skinformat/ComponentTree.h"

#include "platform/AnsiCodePage.h"
#include "support/TextUtf.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Indexed by the numeric value of ValueType, so the order must follow the enum. The printer also
// uses these spellings as type tags and WrapperType matches against them, so renaming one changes
// the text format.
constexpr std::string_view kTypeNames[] = {
    "Null", "List",    "Int8", "Int16",      "Int32",  "Extended", "String", "Ident",   "False", "True",       "Binary",
    "Set",  "LString", "Nil",  "Collection", "Single", "Currency", "Date",   "WString", "Int64", "UTF8String", "Double",
};

// Bounds are inclusive, so Int8 takes -128 to 127. Types that aren't integers return false, which
// makes IntOf reject them.
bool FitsWidth(ValueType type, std::int64_t value)
{
    switch (type) {
    case ValueType::Int8:
        return value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max();
    case ValueType::Int16:
        return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
    case ValueType::Int32:
        return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
    case ValueType::Int64:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string_view ValueTypeName(ValueType type)
{
    auto index = static_cast<size_t>(type);
    return index < std::size(kTypeNames) ? kTypeNames[index] : std::string_view("?");
}

// Tries the signed widths from small to large: 127 becomes Int8, 128 becomes Int16 and 40000
// becomes Int32. The printer relies on this choice to decide when a number needs no type tag.
ComponentValue ComponentValue::Int(std::int64_t value)
{
    for (ValueType type : {ValueType::Int8, ValueType::Int16, ValueType::Int32}) {
        if (FitsWidth(type, value)) {
            return {type, value};
        }
    }
    return {ValueType::Int64, value};
}

// Keeps the requested width even where a narrower one would do, and throws if the value doesn't
// fit or the type isn't an integer.
ComponentValue ComponentValue::IntOf(ValueType type, std::int64_t value)
{
    if (!FitsWidth(type, value)) {
        throw std::out_of_range("integer does not fit the value type " + std::string(ValueTypeName(type)));
    }
    return {type, value};
}

// The tag alone carries the truth value; the payload stays empty.
ComponentValue ComponentValue::Bool(bool value)
{
    return {value ? ValueType::True : ValueType::False, std::monostate{}};
}

ComponentValue ComponentValue::Ident(std::string name)
{
    return {ValueType::Ident, std::move(name)};
}

// The limit counts bytes, not characters: 255 bytes still make a String, 256 make an LString. The
// printer uses the same limit to omit the type name.
ComponentValue ComponentValue::AnsiString(std::string bytes)
{
    ValueType type = bytes.size() <= 255 ? ValueType::String : ValueType::LString;
    return {type, std::move(bytes)};
}

ComponentValue ComponentValue::WideString(std::u16string text)
{
    return {ValueType::WString, std::move(text)};
}

ComponentValue ComponentValue::Utf8String(std::string utf8)
{
    return {ValueType::UTF8String, std::move(utf8)};
}

ComponentValue ComponentValue::BinaryData(std::vector<std::uint8_t> bytes)
{
    return {ValueType::Binary, std::move(bytes)};
}

ComponentValue ComponentValue::SetOf(std::vector<std::string> members)
{
    return {ValueType::Set, std::move(members)};
}

ComponentValue ComponentValue::ListOf(std::vector<ComponentValue> values)
{
    return {ValueType::List, std::move(values)};
}

ComponentValue ComponentValue::CollectionOf(std::vector<CollectionItem> items)
{
    return {ValueType::Collection, std::move(items)};
}

// The 32 bits are widened into the 64-bit payload that Double and Date use as well, so readers
// must narrow them again before the cast back to float.
ComponentValue ComponentValue::SingleFloat(float value)
{
    return {ValueType::Single, static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))};
}

ComponentValue ComponentValue::DoubleFloat(double value)
{
    return {ValueType::Double, std::bit_cast<std::uint64_t>(value)};
}

ComponentValue ComponentValue::DateValue(double value)
{
    return {ValueType::Date, std::bit_cast<std::uint64_t>(value)};
}

// Takes the amount already scaled, so 12500 means 1.25. The payload has the same C++ type as an
// integer's, and only the tag tells them apart.
ComponentValue ComponentValue::CurrencyValue(std::int64_t tenThousandths)
{
    return {ValueType::Currency, tenThousandths};
}

ComponentValue ComponentValue::ExtendedFloat(long double value)
{
    return {ValueType::Extended, LongDoubleToExtended(value)};
}

// Accepts just the four types without a payload. Any other type would end up with an empty payload
// and make a later std::get throw.
ComponentValue ComponentValue::Simple(ValueType type)
{
    if (type != ValueType::Null && type != ValueType::Nil && type != ValueType::False && type != ValueType::True) {
        throw std::invalid_argument("not a value type without payload");
    }
    return {type, std::monostate{}};
}

bool ComponentValue::IsInteger() const
{
    return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 || type == ValueType::Int64;
}

bool ComponentValue::IsText() const
{
    return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
           type == ValueType::UTF8String;
}

// Currency counts as a float here although its payload is an integer, in line with the fractional
// result AsNumber gives for it.
bool ComponentValue::IsFloat() const
{
    return type == ValueType::Extended || type == ValueType::Single || type == ValueType::Double ||
           type == ValueType::Date || type == ValueType::Currency;
}

// Doesn't convert: Currency and floating-point values give an empty result even when they are
// whole numbers.
std::optional<std::int64_t> ComponentValue::AsInteger() const
{
    if (!IsInteger()) {
        return std::nullopt;
    }
    return std::get<std::int64_t>(data);
}

// Widens any numeric type to long double. Currency is divided by its scale, so 12500 gives 1.25,
// and a Date gives its plain stored number.
std::optional<long double> ComponentValue::AsNumber() const
{
    switch (type) {
    case ValueType::Int8:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
        return static_cast<long double>(std::get<std::int64_t>(data));
    case ValueType::Currency:
        return static_cast<long double>(std::get<std::int64_t>(data)) / 10000.0L;
    case ValueType::Single:
        return std::bit_cast<float>(static_cast<std::uint32_t>(std::get<std::uint64_t>(data)));
    case ValueType::Double:
    case ValueType::Date:
        return std::bit_cast<double>(std::get<std::uint64_t>(data));
    case ValueType::Extended:
        return ExtendedToLongDouble(std::get<ExtendedBytes>(data));
    default:
        return std::nullopt;
    }
}

// Nil, Null and integers give an empty result rather than false, so callers can tell "not a
// boolean" from "False".
std::optional<bool> ComponentValue::AsBool() const
{
    if (type == ValueType::True) {
        return true;
    }
    if (type == ValueType::False) {
        return false;
    }
    return std::nullopt;
}

// Byte strings are converted from the ANSI code page and wide text from UTF-16, while UTF8String
// and Ident bytes are returned as stored.
std::optional<std::string> ComponentValue::AsUtf8() const
{
    switch (type) {
    case ValueType::String:
    case ValueType::LString:
        return platform::AnsiToUtf8(std::get<std::string>(data));
    case ValueType::UTF8String:
    case ValueType::Ident:
        return std::get<std::string>(data);
    case ValueType::WString:
        return Utf16ToUtf8(std::get<std::u16string>(data));
    default:
        return std::nullopt;
    }
}

// Compares names exactly, including case, and returns the first match if a name occurs twice. The
// pointer refers into the properties vector, so changing that vector can invalidate it.
const ComponentProperty* ComponentObject::FindProperty(std::string_view name) const
{
    for (const auto& property : properties) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

// Bytes 0 to 7 hold the mantissa, lowest byte first; bytes 8 and 9 hold a 15-bit exponent with the
// sign in the top bit.
long double ExtendedToLongDouble(const ExtendedBytes& bytes)
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) {
        mantissa = (mantissa << 8) | bytes[static_cast<size_t>(i)];
    }
    int exponent = ((bytes[9] & 0x7F) << 8) | bytes[8];
    bool negative = (bytes[9] & 0x80) != 0;
    long double value;
    if (exponent == 0x7FFF) {
        // The shift drops the explicit integer bit, so only the fraction bits decide between
        // infinity and NaN.
        value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                     : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // Denormals use the exponent of the smallest normal number.
        int unbiased = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        // The mantissa is read as a 64-bit integer, hence the extra 63 in the exponent. For 1.0 it
        // is 2^63 with exponent 16383, giving 2^63 * 2^-63.
        value = std::ldexp(static_cast<long double>(mantissa), unbiased);
    }
    return negative ? -value : value;
}

// The reverse of ExtendedToLongDouble. Every NaN is written with one fixed mantissa, so its
// payload bits are not kept. Zero leaves mantissa and exponent at 0 but keeps its sign.
ExtendedBytes LongDoubleToExtended(long double value)
{
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = std::signbit(value);
    long double magnitude = std::fabs(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (magnitude != 0) {
        int binaryExponent = 0;
        long double fraction = std::frexp(magnitude, &binaryExponent); // magnitude = fraction * 2^binaryExponent
        // frexp returns a fraction from 0.5 up to 1, one power of two below the format's 1.x form,
        // hence the -1. For 1.0 it gives 0.5 and 1, so the exponent is 16383.
        exponent = binaryExponent - 1 + 16383;
        if (exponent >= 0x7FFF) {
            exponent = 0x7FFF;
            mantissa = 0x8000000000000000ULL;
        } else if (exponent <= 0) {
            exponent = 0;
            // Too small for a normal exponent, so the value is scaled by the fixed denormal
            // exponent. This mirrors the decoder, where a stored 0 gives 1 - 16383 - 63 = -16445.
            mantissa = static_cast<std::uint64_t>(std::ldexp(magnitude, 16382 + 63));
        } else {
            // Scaling a fraction of at least 0.5 by 2^64 sets the top bit, which this format
            // stores explicitly.
            mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        }
    }
    ExtendedBytes bytes{};
    for (size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    }
    bytes[8] = static_cast<std::uint8_t>(exponent & 0xFF);
    // The sign shares a byte with the top seven exponent bits: -2.0 has exponent 0x4000, so this
    // byte is 0xC0.
    bytes[9] = static_cast<std::uint8_t>(((exponent >> 8) & 0x7F) | (negative ? 0x80 : 0));
    return bytes;
}
