/*
 * Checks the text form of component trees in both directions. Trees are printed and parsed back,
 * fixed texts are compared with exact trees or exact output, and faulty texts must throw a
 * ComponentTextError that names the right line. The last test adds files: the parser pulls
 * pictures and raw data in from a base folder, and the printer hands pictures to a callback that
 * decides whether the text refers to a file or keeps the bytes.
 */
#include "skinformat/ComponentText.h"

#include "common/TestPaths.h"
#include "skinformat/ComponentSamples.h"
#include "skinformat/ComponentStreamWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the opening bytes of each format; they are compared and wrapped here but never decoded as
// images.
const Bytes kPngFile = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
const Bytes kJpegFile = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};

// Gives the object a class and a name, so that the printed text has a full header line and the
// property is the only thing that varies.
ComponentObject WithProperty(std::string name, ComponentValue value)
{
    ComponentObject object;
    object.className = "TThing";
    object.objectName = "Thing";
    object.properties.push_back({std::move(name), std::move(value)});
    return object;
}

TEST(ComponentText, EveryValueTypeRoundTripsThroughText)
{
    for (const auto& [label, value] : componentsamples::ValuesOfEveryType()) {
        SCOPED_TRACE(label);
        auto object = WithProperty(label, value);
        auto text = PrintComponentText(object);
        // The printed text joins the trace, so a parse failure shows the input that caused it.
        SCOPED_TRACE(text);
        ComponentObject parsed;
        ASSERT_NO_THROW(parsed = ParseComponentText(text));
        EXPECT_EQ(parsed, object);
        // Comparing the bytes as well catches a change of type or width that would alter the
        // stream.
        EXPECT_EQ(WriteComponentStream(parsed), WriteComponentStream(object));
    }
}

TEST(ComponentText, FormRoundTripsAndPrintsStably)
{
    auto form = componentsamples::SampleForm();
    auto text = PrintComponentText(form);
    auto parsed = ParseComponentText(text);
    EXPECT_EQ(parsed, form);
    // Printing what was parsed must give the same text, so a skin does not change by being opened
    // and saved.
    EXPECT_EQ(PrintComponentText(parsed), text);
}

TEST(ComponentText, PrintsTheUsualForm)
{
    ComponentObject form;
    form.className = "TuForm";
    form.objectName = "MainForm";
    form.properties = {{"Left", ComponentValue::Int(10)},
                       {"Caption", ComponentValue::AnsiString("a'b\r\n")},
                       {"Items.Strings", ComponentValue::ListOf({ComponentValue::AnsiString("x")})},
                       {"Data", ComponentValue::BinaryData({0xAB, 0x01})},
                       {"Files", ComponentValue::CollectionOf({CollectionItem{IntegerValue{ValueType::Int8, 2}, {}}})}};
    ComponentObject child;
    child.className = "TuLable";
    child.objectName = "Status";
    child.flags = kFilerInherited;
    form.children.push_back(child);
    // A quote inside a text is doubled, and CR LF leaves the quotes as #13#10. A closing bracket
    // stands on the line of the last element. The Int8 order prints as a bare 2 because that is
    // the type a bare 2 parses to. Properties come before children, and the flag shows as the word
    // inherited in place of object.
    EXPECT_EQ(PrintComponentText(form), "object MainForm: TuForm\n"
                                        "  Left = 10\n"
                                        "  Caption = 'a''b'#13#10\n"
                                        "  Items.Strings = (\n"
                                        "    'x')\n"
                                        "  Data = {\n"
                                        "    AB01}\n"
                                        "  Files = <\n"
                                        "    item [2]\n"
                                        "    end>\n"
                                        "  inherited Status: TuLable\n"
                                        "  end\n"
                                        "end\n");
}

TEST(ComponentText, ParsesHandWrittenSkin)
{
    // Holds the notations the printer does not choose itself: comments, hexadecimal numbers, texts
    // joined with +, keywords in other cases and brackets spread over lines. The suffixes s, d and
    // c select Single, Date and Currency, and a number with a point but no suffix is an Extended.
    const char* text = R"(// a skin written by hand
object MainForm: TuForm
  Left = -5
  Color = $00FF00
  Caption = '启动' + // the title
    #$41'B'#67
  Hint = 'line one'#13#10 +
         'line two'
  Font.Style = [fsBold,fsItalic]
  Ratio = 2.5
  Scale = 0.5s
  When = 45000.25d
  Price = 15000c
  Visible = true
  Next = NIL
  Items.Strings = ('a' 'b'
    'c')
  Blob = { 01 02
           0a0B }
  EmbeddedFiles = <
    item
      FileName = 'readme.txt'
      ZLib = False
    end
    item [Int16(3)]
    end>
  object Start: TuStartBtton [2]
  end
end
)";
    auto form = ParseComponentText(text);
    // Expects the property to be there, as the result of FindProperty is dereferenced unchecked;
    // use it only for names in the text above.
    auto value = [&form](std::string_view name) { return form.FindProperty(name)->value; };
    EXPECT_EQ(value("Left"), ComponentValue::Int(-5));
    EXPECT_EQ(value("Color"), ComponentValue::Int(0x00FF00));
    // #$41 is A and #67 is C, so the pieces join to 启动ABC. The Chinese characters make the whole
    // value a WString, while the plain Hint below stays an ANSI text.
    EXPECT_EQ(value("Caption"), ComponentValue::WideString(u"启动ABC"));
    EXPECT_EQ(value("Hint"), ComponentValue::AnsiString("line one\r\nline two"));
    EXPECT_EQ(value("Font.Style"), ComponentValue::SetOf({"fsBold", "fsItalic"}));
    EXPECT_EQ(value("Ratio"), ComponentValue::ExtendedFloat(2.5L));
    EXPECT_EQ(value("Scale"), ComponentValue::SingleFloat(0.5f));
    EXPECT_EQ(value("When"), ComponentValue::DateValue(45000.25));
    // The number before c is the raw count of ten-thousandths, so 15000c stands for 1.5.
    EXPECT_EQ(value("Price"), ComponentValue::CurrencyValue(15000));
    EXPECT_EQ(value("Visible"), ComponentValue::Bool(true));
    EXPECT_EQ(value("Next"), ComponentValue::Simple(ValueType::Nil));
    EXPECT_EQ(value("Items.Strings"),
              ComponentValue::ListOf(
                  {ComponentValue::AnsiString("a"), ComponentValue::AnsiString("b"), ComponentValue::AnsiString("c")}));
    // Spaces and line breaks between the digits do not matter, nor does the case: 0a0B gives 10
    // and 11.
    EXPECT_EQ(value("Blob"), ComponentValue::BinaryData({1, 2, 10, 11}));
    auto files = value("EmbeddedFiles");
    const auto& items = std::get<std::vector<CollectionItem>>(files.data);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].properties.size(), 2u);
    // Int16(3) keeps the wider type; a bare 3 would have become an Int8, as the [2] of the child
    // does.
    EXPECT_EQ(items[1].order, (IntegerValue{ValueType::Int16, 3}));
    ASSERT_EQ(form.children.size(), 1u);
    // Writing a position is enough to set its flag, which the binary writer insists on.
    EXPECT_EQ(form.children[0].flags, kFilerChildPos);
    EXPECT_EQ(form.children[0].childPosition, (IntegerValue{ValueType::Int8, 2}));
}

TEST(ComponentText, ErrorsCarryTheLineNumber)
{
    struct Case
    {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"objekt A: T\nend\n", 1, "expected object"},
        {"object A: T\n  Left = \nend\n", 3, "expected a value, found end"},
        {"object A: T\n  Caption = 'open\nend\n", 2, "unterminated text"},
        {"object A: T\n  Left 5\nend\n", 2, "expected ="},
        {"object A: T\n  Left = 5\n", 3, "missing end"},
        {"object A: T\n\n  Data = { 0A1 }\nend\n", 3, "odd number"},
        {"object A: T\n  Tag = Int8(300)\nend\n", 2, "does not fit"},
        {"object A: T\n  Tag = 99999999999999999999\nend\n", 2, "out of range"},
        {"object A: T\n  S = String('x'#300)\nend\n", 2, "above 255"},
        {"object A: T\n  S = String('\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80')\nend\n", 2, "ANSI code page"},
        {"object A: T\n  P = @picture('missing.png')\nend\n", 2, "cannot read missing.png"},
        {"object A: T\n  P = @bogus\nend\n", 2, "unknown directive"},
        {"object A: T\n  L = (@null)\nend\n", 2, "@null cannot"},
        {"object A: T\nend\nextra\n", 3, "after the end"},
        {"object A: T\n  Width = 12px\nend\n", 2, "malformed number"},
        {"object A: T\n  Items = <\n    thing\n  >\nend\n", 3, "expected item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseComponentText(c.text);
            ADD_FAILURE() << "parsed without error";
        } catch (const ComponentTextError& error) {
            EXPECT_EQ(error.Line(), c.line) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Searching backwards from position 0 finds the text only at the very start, so this
            // tests the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
    }
}

TEST(ComponentText, DeepNestingIsRefused)
{
    std::string text = "object A: T\n  L = ";
    // The brackets are balanced, so the depth is the only thing wrong with the text.
    text += std::string(500, '(') + std::string(500, ')') + "\nend\n";
    EXPECT_THROW(ParseComponentText(text), ComponentTextError);
}

// "<item[" repeated: a collection whose item order is again a collection, and so on. Integer values
// (item orders, child positions) are read as values first, so they must count against the nesting
// limit too; without it a few thousand levels overflow the stack.
std::string NestedItemOrders(int levels)
{
    // Nothing is closed again, so the parser has to stop at its limit and not at the end of the
    // text to give the expected message.
    std::string nest;
    for (int i = 0; i < levels; ++i) {
        nest += "<item[";
    }
    return nest;
}

TEST(ComponentText, NestingInsideIntegerValuesIsRefusedWithItsLine)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"collection item order", "object A: T\n  Left = 1\n  Items = " + NestedItemOrders(5000) + "\nend\n"},
        {"child position", "object A: T\n  Left = 1\n  object B: T [" + NestedItemOrders(5000) + "\n  end\nend\n"},
        {"one level too many", "object A: T\n  Left = 1\n  Items = " + NestedItemOrders(70) + "\nend\n"},
    };
    for (const auto& c : cases) {
        try {
            ParseComponentText(c.text);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ComponentTextError& error) {
            EXPECT_EQ(error.Line(), 3) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
    // A shallow nest is read to its end and refused for what it is: an item order that is no integer.
    try {
        // The inner collection is well formed, so it is read whole before its type is found wrong
        // for an order.
        ParseComponentText("object A: T\n  Items = <item[<item end> ] end>\nend\n");
        ADD_FAILURE() << "no error";
    } catch (const ComponentTextError& error) {
        EXPECT_EQ(error.Line(), 2);
        EXPECT_NE(std::string(error.what()).find("a collection item order must be a 32-bit integer"), std::string::npos)
            << error.what();
    }
}

TEST(ComponentText, PicturesAndFilesComeFromFilesBesideTheText)
{
    testpaths::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "art");
    // Binary mode matters: in text mode Windows would turn each line feed of the PNG signature
    // into CR LF.
    auto write = [&dir](const std::string& name, const Bytes& bytes) {
        std::ofstream(dir.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("art/button.png", kPngFile);
    write("art/photo.jpg", kJpegFile);
    write("raw.bin", {1, 2, 3});
    write("notes.txt", {'h', 'i'});

    TextParseOptions options;
    // The paths in the text are relative to this folder.
    options.baseFolder = dir.Path();
    auto form = ParseComponentText("object A: T\n"
                                   "  Picture.Data = @picture('art/button.png')\n"
                                   "  Photo.Data = @picture(art/photo.jpg)\n"
                                   "  Blob = @file('raw.bin')\n"
                                   "end\n",
                                   options);
    // A picture value starts with a class name behind its length, 9 for TPngImage, and the file
    // follows directly.
    Bytes expectedPng = {9, 'T', 'P', 'n', 'g', 'I', 'm', 'a', 'g', 'e'};
    expectedPng.insert(expectedPng.end(), kPngFile.begin(), kPngFile.end());
    EXPECT_EQ(form.FindProperty("Picture.Data")->value, ComponentValue::BinaryData(expectedPng));
    // The JPEG form has the file's length between the name and the data, four bytes with the low
    // one first: 7 for the seven bytes of kJpegFile. Changing that constant means changing this 7.
    Bytes expectedJpeg = {10, 'T', 'J', 'P', 'E', 'G', 'I', 'm', 'a', 'g', 'e', 7, 0, 0, 0};
    expectedJpeg.insert(expectedJpeg.end(), kJpegFile.begin(), kJpegFile.end());
    EXPECT_EQ(form.FindProperty("Photo.Data")->value, ComponentValue::BinaryData(expectedJpeg));
    EXPECT_EQ(form.FindProperty("Blob")->value, ComponentValue::BinaryData({1, 2, 3}));

    // The file exists and can be read, so it is refused for not being a picture.
    EXPECT_THROW(ParseComponentText("object A: T\n  P = @picture('notes.txt')\nend\n", options), ComponentTextError);

    // Printing hands the pictures out and refers to them; the raw data stays hexadecimal.
    std::vector<PictureValue> handedOut;
    TextPrintOptions printOptions;
    // A returned path makes the printer write a reference to it; no path leaves the bytes in the
    // text. Accepting only the PNG shows both outcomes in one print.
    printOptions.savePicture = [&handedOut](const PictureValue& picture) -> std::optional<std::string> {
        handedOut.push_back(picture);
        return picture.format == ImageFormat::Png ? std::optional<std::string>("art/button.png") : std::nullopt;
    };
    auto text = PrintComponentText(form, printOptions);
    // The callback sees the two pictures in the order of the properties, and the plain Blob does
    // not reach it.
    ASSERT_EQ(handedOut.size(), 2u);
    EXPECT_EQ(handedOut[0].objectName, "A");
    EXPECT_EQ(handedOut[0].propertyName, "Picture.Data");
    // The callback gets the bare image file, without the class name that precedes it in the
    // property.
    EXPECT_EQ(Bytes(handedOut[0].imageFile.begin(), handedOut[0].imageFile.end()), kPngFile);
    EXPECT_NE(text.find("Picture.Data = @picture('art/button.png')"), std::string::npos);
    EXPECT_NE(text.find("Photo.Data = {"), std::string::npos);
    // One picture comes back from its file and the other from hexadecimal digits, and the tree is
    // the same. This relies on art/button.png from above, since the callback saved nothing.
    EXPECT_EQ(ParseComponentText(text, options), form);
}

} // namespace
