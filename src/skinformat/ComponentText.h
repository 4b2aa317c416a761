#pragma once

#include "skinformat/ComponentTree.h"
#include "skinformat/PictureData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The text form of a component stream, as skin authors write it:
//
//   object MainForm: TuForm              (or "inherited" / "inline" for those header flags)
//     Left = 0                           integers: 12, -3, $FF (smallest stored width)
//     Caption = 'Start'#13#10'now' +     texts: quoted parts ('' is a quote), #nnn or #$hh codes,
//       ' please'                          "+" joins parts across lines
//     Font.Style = [fsBold, fsItalic]    sets
//     Color = clWhite                    identifiers (dotted allowed); True, False, nil
//     Items.Strings = ('a' 'b')          lists
//     Ratio = 1.5                        floats: Extended; 1.5s Single, 1.5d Date, 15000c Currency
//                                        (ten-thousandths, so 15000c is 1.5)
//     Data = { 0A1B2C }                  binary data in hexadecimal
//     Picture.Data = @picture('art/bg.png')   an image file relative to the text, stored as
//                                        picture data (see PictureData.h)
//     Blob = @file('raw.bin')            any file's bytes as binary data
//     EmbeddedFiles = <                  collections: items with an optional [order]
//       item
//         FileName = 'a.txt'
//       end>
//     object Button1: TuImageButton [3]  child objects; "[n]" is a child position
//     end
//   end
//
// "//" starts a comment to the end of the line. Names that are not identifiers (or are the keywords
// object, inherited, inline, end) are written quoted.
//
// A bare text literal is stored as String (LString above 255 bytes) when it is all ASCII, else as
// WString. Everything else that the rules above would not reproduce exactly is written with the
// value type's name around it, so that every stream survives the trip through text unchanged:
//   Int16(5)  Int32(5)  Int64(5)        an integer stored wider than it needs
//   Double(1.5)  Single($3FC00000)     Double values; raw IEEE bits ($hex) of floats that have no
//   Extended($3FFFC000000000000000)      exact decimal form here (NaN, infinities, odd encodings)
//   String('中文')  LString('x')        8-bit texts: quoted characters go through the ANSI code
//   UTF8String('x')  WString('x')        page (UTF-8 for UTF8String), #nnn is one byte; in WString
//   Ident('not an identifier')           and bare literals #nnn is one UTF-16 code unit
//   @null                              a value of type Null
//   ... Name: TClass @flags($F3)       an object flags byte the keywords do not express

class ComponentTextError : public std::runtime_error
{
public:
    ComponentTextError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line)
    {}
    int Line() const { return line_; }

private:
    int line_;
};

struct TextParseOptions
{
    // Folder against which @picture and @file paths are resolved.
    std::filesystem::path baseFolder;
    // Reads a file named in the text; the default reads baseFolder / path. Throws on failure.
    std::function<std::vector<std::uint8_t>(const std::filesystem::path&)> loadFile;
    // When set, an object below the root whose class it does not know is an error ("unknown class"):
    // the reader of the stream would stop there.
    std::function<bool(std::string_view className)> isKnownClass;
};

// Parses the text form into a tree. Throws ComponentTextError with the line of the fault.
ComponentObject ParseComponentText(std::string_view text, const TextParseOptions& options = {});

// A binary value that holds one image file in the layout MakePictureData writes.
struct PictureValue
{
    std::string objectName;   // the object that carries the property
    std::string propertyName; // "Picture.Data"
    ImageFormat format = ImageFormat::Unknown;
    std::span<const std::uint8_t> imageFile;
};

struct TextPrintOptions
{
    // When set, called for each picture value; returns the path to write in @picture(...), or nothing
    // to write the bytes in hexadecimal.
    std::function<std::optional<std::string>(const PictureValue&)> savePicture;
};

// Prints a tree in the text form; parsing the result gives the same tree.
std::string PrintComponentText(const ComponentObject& root, const TextPrintOptions& options = {});
