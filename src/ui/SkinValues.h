#pragma once

#include "skinformat/ComponentTree.h"
#include "support/TextCase.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// Conversions from component-stream values to what the controls take. Each gives nothing when the
// value's type does not fit, so that the caller can skip the property.

// A name from a skin as it goes into messages and the log: printable ASCII only and at most 64
// characters, so that a hostile skin cannot write control characters or forged lines into the log.
std::string PrintableName(std::string_view name);

// Property names compare with SameName (support/TextCase.h), as the platform's property lookup does;
// this is SameName on the name's first characters ("Font.", "On").
bool StartsWithName(std::string_view name, std::string_view prefix);

std::optional<qint64> SkinInteger(const ComponentValue& value);
// An integer that fits an int.
std::optional<int> SkinInt(const ComponentValue& value);
std::optional<bool> SkinBool(const ComponentValue& value);
// Any text value, or an identifier.
std::optional<QString> SkinText(const ComponentValue& value);
std::optional<QString> SkinIdent(const ComponentValue& value);
std::optional<QStringList> SkinSet(const ComponentValue& value);
// A list of text values (Items.Strings and the like).
std::optional<QStringList> SkinStrings(const ComponentValue& value);
// A colour constant or platform colour number; an invalid QColor for clNone and clDefault.
std::optional<QColor> SkinColor(const ComponentValue& value);
// A cursor constant (crHandPoint) or cursor number (-21); nothing for crDefault and unknown cursors.
std::optional<std::optional<Qt::CursorShape>> SkinCursor(const ComponentValue& value);

// A font with the colour the platform keeps inside it.
struct SkinFont
{
    QFont font;
    QColor color; // invalid: not set
};

// Applies one "Font.*" sub-property (name without the "Font." prefix). Returns false for an unknown
// sub-property or an unfitting value. Pixel sizes assume the 96 dots per inch skins are drawn at.
bool ApplyFontProperty(SkinFont& font, std::string_view name, const ComponentValue& value);
