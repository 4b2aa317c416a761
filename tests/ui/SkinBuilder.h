/*
 * Turns nested calls in a test into the bytes of a skin. Obj and P build a tree of components and
 * properties, and Int, Text, Ident and Picture supply the values. A finished tree goes either to
 * Stream, for the bare component stream that LoadSkinStream reads, or to Package, which wraps the
 * same stream for LoadSkin. FileBytes and TwoFrameGif make the encoded images that go into picture
 * properties.
 */
#pragma once

#include "skinformat/ComponentStreamWriter.h"
#include "skinformat/ComponentTree.h"
#include "skinformat/PictureData.h"
#include "skinformat/SkinPackage.h"

#include <QBuffer>
#include <QImage>

#include <string>
#include <utility>
#include <vector>

// Builds skins for the control tests: form descriptions in code, packed like the skin compiler does.
namespace skinbuilder {

using Bytes = std::vector<std::uint8_t>;

// Children are complete objects themselves, so a whole form can be written as one nested
// expression. Properties and children keep the order in which they are given.
inline ComponentObject Obj(std::string className, std::string name, std::vector<ComponentProperty> properties = {},
                           std::vector<ComponentObject> children = {})
{
    ComponentObject object;
    object.className = std::move(className);
    object.objectName = std::move(name);
    object.properties = std::move(properties);
    object.children = std::move(children);
    return object;
}

inline ComponentProperty P(std::string name, ComponentValue value)
{
    return {std::move(name), std::move(value)};
}

inline ComponentValue Int(std::int64_t value)
{
    return ComponentValue::Int(value);
}

inline ComponentValue Text(const std::string& ascii)
{
    return ComponentValue::AnsiString(ascii);
}

// An identifier, such as the name of another component, is a value kind of its own and not the
// same as Text.
inline ComponentValue Ident(std::string name)
{
    return ComponentValue::Ident(std::move(name));
}

// Encodes in memory, so no test needs an image file on disk.
inline Bytes FileBytes(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(data.begin(), data.end());
}

// A picture of one colour (alpha allowed) as picture property data.
inline ComponentValue Picture(QColor color, int width = 8, int height = 6, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return ComponentValue::BinaryData(MakePictureData(FileBytes(image, format)));
}

// A 1x1 GIF with two frames (white, black) that loops.
inline Bytes TwoFrameGif()
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    const Bytes loop = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    gif.insert(gif.end(), loop.begin(), loop.end());
    for (std::uint8_t colorIndex : {0, 1}) {
        const Bytes control = {0x21, 0xF9, 4, 0, 5, 0, 0, 0};                                 // 50 ms delay
        const Bytes descriptor = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};                           // 1x1 at 0,0
        // Three 3-bit codes, packed from the low bit up: 4 + (index << 3) + (5 << 6). Index 0
        // gives 0x144, so the bytes 0x44 and 1; index 1 gives 0x14C, so 0x4C and 1.
        const Bytes pixels = {2, 2, static_cast<std::uint8_t>(0x44 | colorIndex << 3), 1, 0}; // clear, index, end
        gif.insert(gif.end(), control.begin(), control.end());
        gif.insert(gif.end(), descriptor.begin(), descriptor.end());
        gif.insert(gif.end(), pixels.begin(), pixels.end());
    }
    // The end mark comes once, after both frames.
    gif.push_back(0x3B);
    return gif;
}

inline Bytes Stream(const ComponentObject& root)
{
    return WriteComponentStream(root);
}

inline Bytes Package(const ComponentObject& root)
{
    return PackSkinPackage(WriteComponentStream(root));
}

} // namespace skinbuilder
