/*
 * Builds component trees in memory for the tests of the binary and the text form, so that both are
 * held to the same awkward input. One function gives a labelled value for each case, and the other
 * puts all of them into the last child of a form whose other children vary flags, positions and
 * names. Both build their result anew on each call, so a test may change its copy freely.
 */
#pragma once

#include "skinformat/ComponentTree.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Trees used by the component stream and text form tests.
namespace componentsamples {

// The label names the case in a failure trace, and tests also use it as the name of the property
// that holds the value.
struct NamedValue
{
    std::string label;
    ComponentValue value;
};

// Values of all 22 types, with the awkward cases each type has.
inline std::vector<NamedValue> ValuesOfEveryType()
{
    // The bytes run from low to high: byte 7 is the top of the mantissa, and bytes 8 and 9 hold
    // the sign and exponent. They are given raw because a detour through long double might not
    // keep this pattern.
    ExtendedBytes pseudoDenormal{0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}; // integer bit set with a zero exponent
    // An item without an order and one with an order are written differently, so both kinds are
    // needed; the order also keeps its own integer width.
    CollectionItem plainItem{std::nullopt, {{"FileName", ComponentValue::AnsiString("a.txt")}}};
    CollectionItem orderedItem{IntegerValue{ValueType::Int16, 7},
                               {{"Path", ComponentValue::AnsiString("b")}, {"ZLib", ComponentValue::Bool(true)}}};
    // Int picks the narrowest type that holds the number, so -128 is an Int8, while IntOf keeps a
    // type wider than needed, which a round trip must not shrink. AnsiString turns to LString once
    // the text passes the 255 bytes a single length byte can count, as with the 301 bytes here;
    // LStringShort keeps the long type for a text that would fit the short one. Values in plain
    // braces, such as the NaN given as its bits, set type and data directly. A new type needs an
    // entry here, as the stream test counts the types covered.
    return {
        {"Null", ComponentValue::Simple(ValueType::Null)},
        {"EmptyList", ComponentValue::ListOf({})},
        {"NestedList",
         ComponentValue::ListOf({ComponentValue::AnsiString("a"),
                                 ComponentValue::ListOf({ComponentValue::Int(1), ComponentValue::Int(-1)}),
                                 ComponentValue::Simple(ValueType::Nil)})},
        {"Int8", ComponentValue::Int(-128)},
        {"Int16", ComponentValue::Int(-32768)},
        {"Int32", ComponentValue::Int(2147483647)},
        {"Int16Wide", ComponentValue::IntOf(ValueType::Int16, 5)},
        {"Int32Wide", ComponentValue::IntOf(ValueType::Int32, -1)},
        {"Int64Wide", ComponentValue::IntOf(ValueType::Int64, 0)},
        {"Extended", ComponentValue::ExtendedFloat(3.14159265358979323846264338327950288L)},
        {"ExtendedOdd", ComponentValue{ValueType::Extended, pseudoDenormal}},
        {"ExtendedInf", ComponentValue::ExtendedFloat(-std::numeric_limits<long double>::infinity())},
        {"String", ComponentValue::AnsiString("It's #1\r\n\ttab")},
        {"StringAnsi", ComponentValue::AnsiString("\xC6\xF4\xB6\xAF")}, // GBK for 启动
        {"StringBadAnsi", ComponentValue::AnsiString(std::string("\x81\x0A\xFF", 3))},
        {"Ident", ComponentValue::Ident("clBtnFace")},
        {"IdentDotted", ComponentValue::Ident("Form2.Button1")},
        {"IdentReserved", ComponentValue::Ident("True")},
        {"IdentOdd", ComponentValue::Ident("not an identifier")},
        {"IdentKeyword", ComponentValue::Ident("end")},
        {"False", ComponentValue::Bool(false)},
        {"True", ComponentValue::Bool(true)},
        {"Binary", ComponentValue::BinaryData({0x00, 0xFF, 0x10, 0x80})},
        {"EmptyBinary", ComponentValue::BinaryData({})},
        {"Set", ComponentValue::SetOf({"fsBold", "fsItalic"})},
        {"EmptySet", ComponentValue::SetOf({})},
        {"LString", ComponentValue::AnsiString(std::string(300, 'x') + "'")},
        {"LStringShort", ComponentValue{ValueType::LString, std::string("short")}},
        {"Nil", ComponentValue::Simple(ValueType::Nil)},
        {"Collection", ComponentValue::CollectionOf({plainItem, orderedItem})},
        {"EmptyCollection", ComponentValue::CollectionOf({})},
        {"Single", ComponentValue::SingleFloat(0.1f)},
        {"SingleNegZero", ComponentValue::SingleFloat(-0.0f)},
        {"SingleNaN", ComponentValue{ValueType::Single, std::uint64_t{0x7FC00001}}},
        {"Currency", ComponentValue::CurrencyValue(-12345)},
        {"Date", ComponentValue::DateValue(45123.75)},
        {"WString", ComponentValue::WideString(u"启动游戏 \u00e9\U0001F600")},
        {"WStringAscii", ComponentValue::WideString(u"plain")},
        {"WStringLoneSurrogate", ComponentValue::WideString(std::u16string{u'a', char16_t(0xD800), u'\x85'})},
        {"Int64", ComponentValue::Int(std::numeric_limits<std::int64_t>::min())},
        {"UTF8String", ComponentValue::Utf8String("启动")},
        {"UTF8StringBad", ComponentValue::Utf8String(std::string("\xC3(", 2))},
        {"Double", ComponentValue::DoubleFloat(1.0 / 3.0)},
        {"DoubleWhole", ComponentValue::DoubleFloat(1e300)},
    };
}

// A form with children, header flags, dotted names and every value type.
inline ComponentObject SampleForm()
{
    // The root leaves its flags unset, which is not the same as flags of 0: unset means that no
    // flags byte stands in the stream.
    ComponentObject form;
    form.className = "TuForm";
    form.objectName = "MainForm";
    form.properties = {{"Left", ComponentValue::Int(0)},
                       {"Font.Name", ComponentValue::AnsiString("Tahoma")},
                       {"Font.Style", ComponentValue::SetOf({"fsBold"})}};

    ComponentObject button;
    button.className = "TuStartBtton";
    button.objectName = "btnStart";
    button.properties = {{"Left", ComponentValue::Int(700)}, {"Caption", ComponentValue::WideString(u"开始")}};
    form.children.push_back(button);

    // The position goes together with kFilerChildPos; the writer refuses a position whose flag is
    // missing.
    ComponentObject inheritedChild;
    inheritedChild.flags = kFilerInherited | kFilerChildPos;
    inheritedChild.childPosition = IntegerValue{ValueType::Int8, 3};
    inheritedChild.className = "TuLable";
    inheritedChild.objectName = "end"; // a keyword as a name
    form.children.push_back(inheritedChild);

    ComponentObject inlineChild;
    inlineChild.flags = kFilerInline;
    inlineChild.className = "TFrame1";
    inlineChild.objectName = "Frame";
    // An empty name, and a third level of nesting below the inline child.
    ComponentObject grandChild;
    grandChild.className = "TuImage";
    grandChild.objectName = "";
    grandChild.flags = 0; // a flags byte with no flag set
    grandChild.properties = {{"Tag", ComponentValue::Int(9999)}};
    inlineChild.children.push_back(grandChild);
    form.children.push_back(inlineChild);

    ComponentObject everything;
    everything.className = "TAll";
    everything.objectName = "All";
    // The labels become property names here, so words with a meaning of their own in the text
    // form, such as Nil and True, are tried as names too.
    for (auto& [label, value] : ValuesOfEveryType()) {
        everything.properties.push_back({label, value});
    }
    // The binary form takes such names as they are, but the text form has to mark a space, or a
    // keyword before a dot, so that it reads back as one name.
    everything.properties.push_back({"odd name", ComponentValue::Int(1)});
    everything.properties.push_back({"end.Sub", ComponentValue::Int(2)});
    form.children.push_back(everything);
    return form;
}

} // namespace componentsamples
