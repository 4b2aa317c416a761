/*
 * Converts values read from a skin into Qt types and applies font sub-properties on top of those
 * conversions. Each converter looks at the value's type and returns an empty optional when it does
 * not fit, leaving the decision to the caller. ApplyFontProperty looks the sub-property up in a
 * table of setters, and each setter converts and checks its value before it touches the font, so a
 * refused value changes nothing. Colours and cursors can be given by number or by constant name.
 */
#include "ui/SkinValues.h"

#include "ui/NameTable.h"
#include "ui/PlatformColor.h"

#include <cmath>
#include <limits>

// Cuts before it replaces, so the limit counts bytes of the input. Bytes from 0x80 up fail the
// test whether char is signed (negative) or unsigned (above 0x7E), so a two-byte UTF-8 letter
// becomes two question marks.
std::string PrintableName(std::string_view name)
{
    std::string text(name.substr(0, 64));
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return text;
}

bool StartsWithName(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix);
}

std::optional<qint64> SkinInteger(const ComponentValue& value)
{
    auto number = value.AsInteger();
    if (!number) {
        return std::nullopt;
    }
    return static_cast<qint64>(*number);
}

// The range is tested on the wide number before the cast, so 3000000000 gives nothing instead of a
// wrapped negative int.
std::optional<int> SkinInt(const ComponentValue& value)
{
    auto number = value.AsInteger();
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<bool> SkinBool(const ComponentValue& value)
{
    return value.AsBool();
}

std::optional<QString> SkinText(const ComponentValue& value)
{
    auto text = value.AsUtf8();
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdString(*text);
}

std::optional<QString> SkinIdent(const ComponentValue& value)
{
    if (value.type != ValueType::Ident) {
        return std::nullopt;
    }
    return QString::fromStdString(std::get<std::string>(value.data));
}

std::optional<QStringList> SkinSet(const ComponentValue& value)
{
    if (value.type != ValueType::Set) {
        return std::nullopt;
    }
    QStringList members;
    for (const auto& member : std::get<std::vector<std::string>>(value.data)) {
        members.append(QString::fromStdString(member));
    }
    return members;
}

std::optional<QStringList> SkinStrings(const ComponentValue& value)
{
    if (value.type != ValueType::List) {
        return std::nullopt;
    }
    QStringList strings;
    for (const auto& element : std::get<std::vector<ComponentValue>>(value.data)) {
        auto text = SkinText(element);
        // One unfitting element rejects the whole list, so that a caller never gets a shortened
        // one with shifted positions. Identifiers are tested for separately because SkinText
        // accepts them.
        if (!text || element.type == ValueType::Ident) {
            return std::nullopt;
        }
        strings.append(*text);
    }
    return strings;
}

std::optional<QColor> SkinColor(const ComponentValue& value)
{
    if (auto number = value.AsInteger()) {
        return ColorFromPlatform(*number);
    }
    // A name takes two steps, constant to platform number and number to colour, so named and
    // numbered colours share one conversion. An unknown name falls through to the empty result.
    if (value.type == ValueType::Ident) {
        if (auto number = PlatformColorByName(std::get<std::string>(value.data))) {
            return ColorFromPlatform(*number);
        }
    }
    return std::nullopt;
}

namespace {

struct NamedCursor
{
    std::string_view name;
    int number;
    // Empty means that the cursor is known but has no shape of its own, as for crDefault.
    std::optional<Qt::CursorShape> shape;
};

// Both lookups take the first match. The number -22 stands here twice, as crSize and crSizeAll,
// and both rows must keep the same shape for the number and the two names to agree.
const NamedCursor kCursors[] = {
    {"crDefault", 0, std::nullopt},           {"crNone", -1, Qt::BlankCursor},
    {"crArrow", -2, Qt::ArrowCursor},         {"crCross", -3, Qt::CrossCursor},
    {"crIBeam", -4, Qt::IBeamCursor},         {"crSize", -22, Qt::SizeAllCursor},
    {"crSizeNESW", -6, Qt::SizeBDiagCursor},  {"crSizeNS", -7, Qt::SizeVerCursor},
    {"crSizeNWSE", -8, Qt::SizeFDiagCursor},  {"crSizeWE", -9, Qt::SizeHorCursor},
    {"crUpArrow", -10, Qt::UpArrowCursor},    {"crHourGlass", -11, Qt::WaitCursor},
    {"crDrag", -12, Qt::DragCopyCursor},      {"crNoDrop", -13, Qt::ForbiddenCursor},
    {"crHSplit", -14, Qt::SplitHCursor},      {"crVSplit", -15, Qt::SplitVCursor},
    {"crMultiDrag", -16, Qt::DragCopyCursor}, {"crSQLWait", -17, Qt::WaitCursor},
    {"crNo", -18, Qt::ForbiddenCursor},       {"crAppStart", -19, Qt::BusyCursor},
    {"crHelp", -20, Qt::WhatsThisCursor},     {"crHandPoint", -21, Qt::PointingHandCursor},
    {"crSizeAll", -22, Qt::SizeAllCursor},
};

} // namespace

// The two optional levels tell two cases apart: crDefault or 0 gives a filled outer optional with
// an empty inner one, while an unknown name or number gives an empty outer one. Test the outer
// level first.
std::optional<std::optional<Qt::CursorShape>> SkinCursor(const ComponentValue& value)
{
    if (auto number = value.AsInteger()) {
        for (const auto& cursor : kCursors) {
            if (cursor.number == *number) {
                return cursor.shape;
            }
        }
        return std::nullopt;
    }
    if (value.type == ValueType::Ident) {
        for (const auto& cursor : kCursors) {
            if (SameName(cursor.name, std::get<std::string>(value.data))) {
                return cursor.shape;
            }
        }
    }
    return std::nullopt;
}

bool ApplyFontProperty(SkinFont& font, std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<SkinFont> kProperties(
        {
            {"Name",
             [](SkinFont& skinFont, const ComponentValue& value) {
                 auto family = SkinText(value);
                 // SkinText would take an identifier too, but a family name has to be real text.
                 if (!family || value.type == ValueType::Ident) {
                     return false;
                 }
                 skinFont.font.setFamilies({*family});
                 return true;
             }},
            {"Size",
             [](SkinFont& skinFont, const ComponentValue& value) {
                 auto points = SkinInt(value);
                 // Zero is refused because Qt needs a pixel size above zero; the upper bound keeps
                 // a skin from asking for huge glyphs.
                 if (!points || *points == 0 || std::abs(*points) > 500) {
                     return false;
                 }
                 // A point is 1/72 inch, so at 96 dots per inch 9 points become 12 pixels and 10
                 // points become 13 (13.33 rounded). The sign is dropped: -9 also gives 12.
                 skinFont.font.setPixelSize(static_cast<int>(std::lround(std::abs(*points) * 96.0 / 72.0)));
                 return true;
             }},
            {"Height",
             [](SkinFont& skinFont, const ComponentValue& value) {
                 // The sign selects the measure: -12 gives 12 pixels as it stands, while 16 is
                 // scaled by 0.85 to 13.6 and rounds to 14. Size and Height both set the pixel
                 // size, so the one applied last wins.
                 auto height = SkinInt(value);
                 if (!height || *height == 0 || std::abs(*height) > 700) {
                     return false;
                 }
                 // A negative height is the character height; a positive one the cell height, leading
                 // included.
                 int pixels = *height < 0 ? -*height : std::max(1, static_cast<int>(std::lround(*height * 0.85)));
                 skinFont.font.setPixelSize(pixels);
                 return true;
             }},
            {"Color",
             [](SkinFont& skinFont, const ComponentValue& value) {
                 auto color = SkinColor(value);
                 if (!color) {
                     return false;
                 }
                 skinFont.color = *color;
                 return true;
             }},
            {"Style",
             [](SkinFont& skinFont, const ComponentValue& value) {
                 auto members = SkinSet(value);
                 if (!members) {
                     return false;
                 }
                 // Every style is written, present or not: the set replaces the former style, and
                 // an empty set clears all four flags.
                 skinFont.font.setBold(members->contains(QStringLiteral("fsBold"), Qt::CaseInsensitive));
                 skinFont.font.setItalic(members->contains(QStringLiteral("fsItalic"), Qt::CaseInsensitive));
                 skinFont.font.setUnderline(members->contains(QStringLiteral("fsUnderline"), Qt::CaseInsensitive));
                 skinFont.font.setStrikeOut(members->contains(QStringLiteral("fsStrikeOut"), Qt::CaseInsensitive));
                 return true;
             }},
        },
        // Character set, pitch, quality and orientation: fonts here are Unicode and chosen by family.
        {"Charset", "Pitch", "Quality", "Orientation"});
    return kProperties.Set(font, name, propertyValue);
}
