#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The object tree of a component stream: the form description of a window (class, name, typed
// properties, child objects), as the binary form and the text form carry it. Values are kept exactly
// as read (integer width, raw text bytes, raw float bits), so that writing a tree read from a stream
// gives the same bytes back.

// The type byte of a value, as it is stored.
enum class ValueType : std::uint8_t
{
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    UTF8String = 20,
    Double = 21,
};

inline constexpr std::uint8_t kLastValueType = 21;

// The name of a value type as the text form writes it ("Int16", "WString").
std::string_view ValueTypeName(ValueType type);

struct ComponentValue;
struct ComponentProperty;

// The 80-bit extended float exactly as stored: 64-bit mantissa with its integer bit, then sign and
// 15-bit exponent, little-endian.
using ExtendedBytes = std::array<std::uint8_t, 10>;

// An integer value of a given stored width (Int8, Int16 or Int32): the order of a collection item and
// the child position of an object header.
struct IntegerValue
{
    ValueType type = ValueType::Int8;
    std::int32_t value = 0;

    friend bool operator==(const IntegerValue&, const IntegerValue&) = default;
};

// One item of a collection value: an optional order value and its properties.
struct CollectionItem
{
    std::optional<IntegerValue> order;
    std::vector<ComponentProperty> properties;

    friend bool operator==(const CollectionItem&, const CollectionItem&) = default;
};

struct ComponentValue
{
    // Which member of `data` a type uses:
    //   Int8/Int16/Int32/Int64, Currency (in ten-thousandths): std::int64_t
    //   Single (low 32 bits), Date, Double: std::uint64_t raw IEEE bits
    //   Extended: ExtendedBytes
    //   String, LString, UTF8String (raw bytes: ANSI code page / UTF-8), Ident: std::string
    //   WString: std::u16string
    //   Binary: std::vector<std::uint8_t>
    //   Set: std::vector<std::string> (member names)
    //   List: std::vector<ComponentValue>
    //   Collection: std::vector<CollectionItem>
    //   Null, Nil, False, True: std::monostate
    using Data = std::variant<std::monostate, std::int64_t, std::uint64_t, ExtendedBytes, std::string, std::u16string,
                              std::vector<std::uint8_t>, std::vector<std::string>, std::vector<ComponentValue>,
                              std::vector<CollectionItem>>;

    ValueType type = ValueType::Null;
    Data data;

    // Builders. Int picks the smallest of Int8/Int16/Int32/Int64 that holds the number, as the
    // platform's writer does; IntOf keeps the given width (throws std::out_of_range when it does not fit).
    static ComponentValue Int(std::int64_t value);
    static ComponentValue IntOf(ValueType type, std::int64_t value);
    static ComponentValue Bool(bool value);
    static ComponentValue Ident(std::string name);
    static ComponentValue AnsiString(std::string bytes); // String up to 255 bytes, LString above
    static ComponentValue WideString(std::u16string text);
    static ComponentValue Utf8String(std::string utf8);
    static ComponentValue BinaryData(std::vector<std::uint8_t> bytes);
    static ComponentValue SetOf(std::vector<std::string> members);
    static ComponentValue ListOf(std::vector<ComponentValue> values);
    static ComponentValue CollectionOf(std::vector<CollectionItem> items);
    static ComponentValue SingleFloat(float value);
    static ComponentValue DoubleFloat(double value);
    static ComponentValue DateValue(double value);
    static ComponentValue CurrencyValue(std::int64_t tenThousandths);
    static ComponentValue ExtendedFloat(long double value);
    static ComponentValue Simple(ValueType type); // Null, Nil, False, True

    bool IsInteger() const;
    bool IsText() const;  // String, LString, WString, UTF8String
    bool IsFloat() const; // Extended, Single, Double, Date, Currency

    // The integer of an integer value.
    std::optional<std::int64_t> AsInteger() const;
    // The number of any integer or float value (currency in units, not ten-thousandths).
    std::optional<long double> AsNumber() const;
    // True/False values.
    std::optional<bool> AsBool() const;
    // Text values as UTF-8: 8-bit texts are taken as the ANSI code page, UTF-16 and UTF-8 converted.
    // Ident values give their name.
    std::optional<std::string> AsUtf8() const;

    friend bool operator==(const ComponentValue&, const ComponentValue&) = default;
};

struct ComponentProperty
{
    std::string name; // dotted names address sub-objects: "Font.Name"
    ComponentValue value;

    friend bool operator==(const ComponentProperty&, const ComponentProperty&) = default;
};

// Flag bits of an object header (stored as the low nibble of a byte whose high nibble is all ones).
inline constexpr std::uint8_t kFilerInherited = 1;
inline constexpr std::uint8_t kFilerChildPos = 2;
inline constexpr std::uint8_t kFilerInline = 4;

struct ComponentObject
{
    // The low nibble of the flags byte, or nothing when the object has no flags byte.
    std::optional<std::uint8_t> flags;
    // The child position, present exactly when flags has kFilerChildPos.
    std::optional<IntegerValue> childPosition;
    std::string className;  // raw bytes of the short text
    std::string objectName; // raw bytes of the short text
    std::vector<ComponentProperty> properties;
    std::vector<ComponentObject> children;
    // False when reading stopped inside this object: what it holds was read, the rest is missing.
    bool complete = true;

    const ComponentProperty* FindProperty(std::string_view name) const;

    friend bool operator==(const ComponentObject&, const ComponentObject&) = default;
};

// The 80-bit extended float <-> long double. Exact where long double is the x87 format; elsewhere the
// conversion rounds (the raw bytes in the tree stay exact either way).
long double ExtendedToLongDouble(const ExtendedBytes& bytes);
ExtendedBytes LongDoubleToExtended(long double value);
