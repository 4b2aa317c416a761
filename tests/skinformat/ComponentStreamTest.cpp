/*
 * Checks the binary form of component trees from both sides: streams built byte by byte pin down
 * the layout, and trees written and read back must give equal trees and equal bytes. The remaining
 * tests feed the reader cut, mutated and oversized streams and the writer trees that have no
 * binary form. A failed read still returns the part of the tree it had reached, marked as not
 * complete, with an error offset that lies within the input. The reader reports errors in its
 * result, while the writer throws.
 */
#include "skinformat/ComponentSamples.h"
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/ComponentStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds streams by hand, so that the reader is checked against the layout itself.
struct StreamBuilder
{
    // Each builder starts with the signature, so a test adds only what follows it.
    Bytes bytes = Signature();

    // Pushed byte by byte: GCC 12 takes the copy of a brace list here for a read of uninitialised bytes
    // (-Wmaybe-uninitialized).
    static Bytes Signature()
    {
        Bytes signature;
        for (const char c : {'T', 'P', 'F', '0'}) {
            signature.push_back(static_cast<std::uint8_t>(c));
        }
        return signature;
    }

    // Like the other methods it returns the builder itself, so that a line of calls reads in
    // stream order.
    StreamBuilder& Byte(std::uint8_t b)
    {
        bytes.push_back(b);
        return *this;
    }
    StreamBuilder& Raw(std::string_view text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The length takes one byte, so the text may have at most 255 bytes.
    StreamBuilder& Short(std::string_view text)
    {
        Byte(static_cast<std::uint8_t>(text.size()));
        return Raw(text);
    }
    // The low byte goes first: 2 becomes 02 00 00 00.
    StreamBuilder& U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
};

TEST(ComponentStream, ReadsHandBuiltLayout)
{
    // An object is its class name, its object name, its properties up to a zero byte and its
    // children up to another zero byte. A property is a name, a type byte and the value. A zero
    // byte can end each run because it would otherwise be the length of an empty name.
    StreamBuilder s;
    s.Short("TuForm").Short("Form1");
    s.Short("Left").Byte(2).Byte(0xF6);                                             // Int8 -10
    s.Short("Font.Name").Byte(6).Short("Tahoma");                                   // String
    s.Short("Caption").Byte(18).U32(2).Byte(0x2F).Byte(0x54).Byte(0x1B).Byte(0x52); // WString 启动? raw units
    s.Short("Style").Byte(11).Short("fsBold").Short("fsItalic").Byte(0);            // Set
    s.Short("Files").Byte(14);                                                      // Collection
    s.Byte(3).Byte(5).Byte(0).Byte(1).Short("Path").Byte(6).Short("x").Byte(0);     // item [Int16 5]
    s.Byte(1).Byte(0);                                                              // item without order or properties
    s.Byte(0);                                                                      // end of collection
    s.Byte(0);                                                                      // end of properties
    // A flags byte has 0xF in its upper half and the flags in its lower half, here inherited and
    // child position. The position follows as a typed integer, type byte 2 (Int8) and then 4,
    // ahead of the class name.
    s.Byte(0xF3).Byte(2).Byte(4).Short("TuLable").Short("L1").Byte(0).Byte(0);      // inherited child at position 4
    s.Byte(0);                                                                      // end of children

    auto result = ReadComponentStream(s.bytes);
    ASSERT_TRUE(result.Ok()) << result.error->message;
    // The end is the offset after the last byte read, so nothing may be left over here.
    EXPECT_EQ(result.end, s.bytes.size());
    const auto& root = result.root;
    EXPECT_EQ(root.className, "TuForm");
    EXPECT_EQ(root.objectName, "Form1");
    EXPECT_FALSE(root.flags.has_value());
    ASSERT_EQ(root.properties.size(), 5u);
    EXPECT_EQ(root.properties[0].value, ComponentValue::Int(-10));
    EXPECT_EQ(root.properties[1].name, "Font.Name");
    EXPECT_EQ(root.properties[2].value, ComponentValue::WideString(std::u16string{char16_t(0x542F), char16_t(0x521B)}));
    EXPECT_EQ(root.properties[3].value, ComponentValue::SetOf({"fsBold", "fsItalic"}));
    const auto& items = std::get<std::vector<CollectionItem>>(root.properties[4].value.data);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].order, (IntegerValue{ValueType::Int16, 5}));
    EXPECT_EQ(items[0].properties[0].value.AsUtf8(), "x");
    EXPECT_FALSE(items[1].order.has_value());
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].flags, kFilerInherited | kFilerChildPos);
    EXPECT_EQ(root.children[0].childPosition, (IntegerValue{ValueType::Int8, 4}));
    EXPECT_EQ(root.children[0].objectName, "L1");

    // Writing the tree back ties the writer to the hand-built layout as well; round trips alone
    // would miss an error that reader and writer share.
    EXPECT_EQ(WriteComponentStream(root), s.bytes);
}

TEST(ComponentStream, EveryValueTypeRoundTripsByteForByte)
{
    for (const auto& [label, value] : componentsamples::ValuesOfEveryType()) {
        SCOPED_TRACE(label);
        ComponentObject object;
        object.className = "T";
        object.objectName = "O";
        object.properties.push_back({label, value});
        auto bytes = WriteComponentStream(object);
        auto result = ReadComponentStream(bytes);
        ASSERT_TRUE(result.Ok()) << result.error->message;
        // The NaN sample can equal itself because it is held as a bit pattern and not as a float.
        EXPECT_EQ(result.root, object);
        EXPECT_EQ(WriteComponentStream(result.root), bytes);
    }
    // Each of the 22 type bytes is covered above.
    std::vector<bool> seen(kLastValueType + 1);
    for (const auto& sample : componentsamples::ValuesOfEveryType()) {
        seen[static_cast<size_t>(sample.value.type)] = true;
    }
    // Counts distinct types at the top level of the samples; several samples of one type count
    // once, and values nested inside lists do not count.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 22);
}

TEST(ComponentStream, FormWithChildrenAndFlagsRoundTrips)
{
    auto form = componentsamples::SampleForm();
    auto bytes = WriteComponentStream(form);
    auto result = ReadComponentStream(bytes);
    ASSERT_TRUE(result.Ok()) << result.error->message;
    EXPECT_EQ(result.root, form);
    EXPECT_EQ(WriteComponentStream(result.root), bytes);
}

TEST(ComponentStream, AccessorsConvertNumbersAndTexts)
{
    EXPECT_EQ(ComponentValue::IntOf(ValueType::Int32, 7).AsInteger(), 7);
    // Currency counts ten-thousandths: 15000 / 10000 = 1.5.
    EXPECT_EQ(ComponentValue::CurrencyValue(15000).AsNumber(), 1.5L);
    EXPECT_EQ(ComponentValue::SingleFloat(0.5f).AsNumber(), 0.5L);
    EXPECT_EQ(ComponentValue::AnsiString("\xC6\xF4\xB6\xAF").AsUtf8(), "启动");
    EXPECT_EQ(ComponentValue::WideString(u"游戏").AsUtf8(), "游戏");
    // A number has no text form here, so the result is empty and not "1".
    EXPECT_FALSE(ComponentValue::Int(1).AsUtf8().has_value());
    EXPECT_EQ(ExtendedToLongDouble(LongDoubleToExtended(-2.5L)), -2.5L);
    // IntOf checks the range when the value is made. Plain braces do not, which is how the next
    // test gets its invalid values.
    EXPECT_THROW(ComponentValue::IntOf(ValueType::Int8, 300), std::out_of_range);
}

TEST(ComponentStream, WriterRefusesTreesWithoutBinaryForm)
{
    // Puts one value into an otherwise valid object, so that a refusal can only come from that
    // value.
    auto with = [](ComponentValue value) {
        ComponentObject object;
        object.className = "T";
        object.properties.push_back({"P", std::move(value)});
        return object;
    };
    // 256 bytes is one more than the length byte of a String can express.
    EXPECT_THROW(WriteComponentStream(with(ComponentValue{ValueType::String, std::string(256, 'a')})),
                 std::invalid_argument);
    EXPECT_THROW(WriteComponentStream(with(ComponentValue{ValueType::Int8, std::int64_t{200}})), std::invalid_argument);
    EXPECT_THROW(WriteComponentStream(with(ComponentValue{ValueType::Binary, std::string("x")})),
                 std::invalid_argument);
    // The type byte of Null is 0, which also ends a list, so a Null inside a list would read back
    // as its end.
    EXPECT_THROW(WriteComponentStream(with(ComponentValue::ListOf({ComponentValue::Simple(ValueType::Null)}))),
                 std::invalid_argument);
    // An empty set element has the same trouble: its length byte of 0 is the end of the set.
    EXPECT_THROW(WriteComponentStream(with(ComponentValue::SetOf({""}))), std::invalid_argument);
    ComponentObject positionWithoutFlag;
    // Without the flag no flags byte announces the position, so it would be lost in silence.
    positionWithoutFlag.childPosition = IntegerValue{ValueType::Int8, 1};
    EXPECT_THROW(WriteComponentStream(positionWithoutFlag), std::invalid_argument);
}

TEST(ComponentStream, TruncationAtEveryByteIsAnErrorWithAnOffset)
{
    auto bytes = WriteComponentStream(componentsamples::SampleForm());
    // Tries each proper prefix, the empty one included. The time grows with the square of the
    // sample's size, so large samples slow this test down.
    for (size_t length = 0; length < bytes.size(); ++length) {
        auto result = ReadComponentStream(std::span(bytes).first(length));
        ASSERT_FALSE(result.Ok()) << "accepted a stream cut at " << length;
        EXPECT_LE(result.error->offset, length);
        // The byte that closes the root is the last of the stream, so no shorter stream can
        // complete it.
        EXPECT_FALSE(result.root.complete);
    }
}

TEST(ComponentStream, PartialTreeKeepsWhatCameBeforeTheFault)
{
    StreamBuilder s;
    // Child A is closed by its two zero bytes, while B is still in its properties when the fault
    // comes.
    s.Short("TuForm").Short("F").Short("Left").Byte(2).Byte(1).Byte(0);
    s.Short("TuLable").Short("A").Byte(0).Byte(0);
    s.Short("TuLable").Short("B").Short("Top").Byte(2).Byte(5);
    // Taken before the property is appended: one length byte and the five letters of "Width" put
    // the type byte 6 further on.
    size_t typeAt = s.bytes.size() + 6; // after the short text "Width"
    s.Short("Width").Byte(22).Byte(0).Byte(0).Byte(0);

    auto result = ReadComponentStream(s.bytes);
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.error->offset, typeAt);
    EXPECT_NE(result.error->message.find("unknown value type 22"), std::string::npos);
    EXPECT_FALSE(result.root.complete);
    EXPECT_EQ(result.root.properties.size(), 1u);
    ASSERT_EQ(result.root.children.size(), 2u);
    EXPECT_TRUE(result.root.children[0].complete);
    EXPECT_FALSE(result.root.children[1].complete);
    // The property with the unknown type is dropped whole, name included; only "Top" before it
    // stays.
    ASSERT_EQ(result.root.children[1].properties.size(), 1u);
    EXPECT_EQ(result.root.children[1].properties[0].name, "Top");
}

TEST(ComponentStream, HostileInputsAreRefused)
{
    struct Case
    {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    // Wraps the bytes of one value, type byte first, as property P of a small object; the two zero
    // bytes then end the properties and the children.
    auto withValue = [](std::initializer_list<std::uint8_t> value) {
        StreamBuilder s;
        s.Short("T").Short("O").Short("P");
        s.bytes.insert(s.bytes.end(), value);
        s.Byte(0).Byte(0);
        return s.bytes;
    };
    // Neither deep stream is ever closed. The reader has to give up at its nesting limit, before
    // it reaches the end of the data, for the message to match.
    StreamBuilder deepObjects;
    for (int i = 0; i < 200; ++i) {
        deepObjects.Short("T").Short("O").Byte(0);
    }
    StreamBuilder deepLists;
    deepLists.Short("T").Short("O").Short("P");
    for (int i = 0; i < 200; ++i) {
        deepLists.Byte(1);
    }
    // The counts are low byte first: FF FF FF 7F is 2147483647 bytes, and FF FF FF FF read as a
    // signed number is -1. Wide text counts 16-bit units, so 00 00 00 40 asks for 2147483648
    // bytes, one more than a signed 32-bit size can hold, and a count of 3 needs 6 bytes where
    // only 4 remain. In the item without marker, the order (2, 1) is followed by 6 where the
    // marker 1 has to stand.
    std::vector<Case> cases = {
        {"no signature", Bytes{'T', 'P', 'F', '1', 1, 'T', 1, 'O', 0, 0}, "signature"},
        {"huge binary", withValue({10, 0xFF, 0xFF, 0xFF, 0x7F}), "past the end"},
        {"negative length", withValue({12, 0xFF, 0xFF, 0xFF, 0xFF}), "negative length"},
        {"huge wide text", withValue({18, 0x00, 0x00, 0x00, 0x40, 0x41, 0x00}), "past the end"},
        {"short wide text", withValue({18, 0x03, 0x00, 0x00, 0x00, 0x41, 0x00}), "past the end"},
        {"unknown type", withValue({200}), "unknown value type 200"},
        {"item without marker", withValue({14, 2, 1, 6, 0}), "list marker"},
        {"item with one property", withValue({14, 1, 1, 'P', 9, 0, 0}), ""}, // valid
        {"child position of wrong type", Bytes{'T', 'P', 'F', '0', 0xF2, 6, 1, 'x'}, "not an integer"},
        {"deep objects", deepObjects.bytes, "nested too deeply"},
        {"deep lists", deepLists.bytes, "nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto result = ReadComponentStream(c.bytes);
        // An empty message marks a case that must be read without error, which shows that the
        // neighbouring item case fails for its missing marker alone.
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(result.Ok());
            continue;
        }
        ASSERT_FALSE(result.Ok());
        EXPECT_NE(result.error->message.find(c.message), std::string::npos) << result.error->message;
        EXPECT_LE(result.error->offset, c.bytes.size());
    }
}

TEST(ComponentStream, MutatedStreamsReadOrFailCleanly)
{
    auto bytes = WriteComponentStream(componentsamples::SampleForm());
    // The fixed seed gives the same mutations on each run, so a failing round can be repeated.
    std::mt19937 generator(20240611);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        auto mutated = bytes;
        // Between one and four bytes are overwritten, as round % 4 runs from 0 to 3.
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            mutated[generator() % mutated.size()] = static_cast<std::uint8_t>(generator());
        }
        auto result = ReadComponentStream(mutated);
        if (!result.Ok()) {
            ++failures;
            EXPECT_LE(result.error->offset, mutated.size());
        } else {
            // What reads without error writes back to the bytes it came from.
            auto rewritten = WriteComponentStream(result.root);
            // A mutation can end the tree early and leave bytes behind it, so only the part up to
            // the end offset is compared. The size check also keeps the comparison below inside
            // the mutated bytes.
            ASSERT_EQ(rewritten.size(), result.end);
            EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.end(), mutated.begin()));
        }
    }
    // Guards the test itself: mutations that never broke a stream would prove little.
    EXPECT_GT(failures, 0);
}

TEST(ComponentStream, ElementCountIsCapped)
{
    StreamBuilder s;
    s.Short("T").Short("O").Short("P").Byte(1);
    for (int i = 0; i < 5000; ++i) {
        s.Byte(8); // False
    }
    // Ends the list, the properties and the children, in that order.
    s.Byte(0).Byte(0).Byte(0);
    EXPECT_TRUE(ReadComponentStream(s.bytes).Ok());
    // The same bytes pass under the default limits, so it is the cap of 1000 against 5000 elements
    // that refuses them.
    auto capped = ReadComponentStream(s.bytes, ComponentReadLimits{64, 1000});
    ASSERT_FALSE(capped.Ok());
    EXPECT_NE(capped.error->message.find("too many"), std::string::npos);
}

} // namespace
