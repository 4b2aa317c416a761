#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string_view>

// Colours as the skins and the controller give them: platform colour values, one 32-bit number whose
// low three bytes are red, green and blue from low to high ($0000FF is red). A value with the high
// byte $FF names a system colour by its index in the low byte (clBtnFace is $FF00000F); those map to
// the roles of the application palette. clNone ($1FFFFFFF) and clDefault ($20000000) are kept as the
// special values they are.

inline constexpr std::int64_t kClNone = 0x1FFFFFFF;
inline constexpr std::int64_t kClDefault = 0x20000000;

// The colour of a platform colour value; an invalid QColor for clNone, clDefault and other values that
// name no colour.
QColor ColorFromPlatform(std::int64_t value);

// The platform colour value of a colour constant name ("clWhite", "clBtnFace"; any letter case).
std::optional<std::int64_t> PlatformColorByName(std::string_view name);
