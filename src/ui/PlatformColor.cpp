#include "ui/PlatformColor.h"

#include "support/TextCase.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <utility>

namespace {

struct NamedColor
{
    std::string_view name;
    std::int64_t value;
};

// System colours by index (COLOR_*), with the palette role that stands for each here.
QColor SystemColor(int index)
{
    QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 0:  // scroll bar
    case 15: // button face
    case 25: // 3D light
        return palette.color(QPalette::Button);
    case 1:  // desktop
    case 4:  // menu
    case 30: // menu bar
        return palette.color(QPalette::Window);
    case 2:  // active caption
    case 27: // gradient active caption
    case 13: // highlight
    case 29: // menu highlight
        return palette.color(QPalette::Highlight);
    case 3:  // inactive caption
    case 28: // gradient inactive caption
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 5: // window
        return palette.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return palette.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
        return palette.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 10: // active border
    case 11: // inactive border
    case 12: // application workspace
        return palette.color(QPalette::Window);
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // gray text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 19: // inactive caption text
        return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: // 3D highlight
        return palette.color(QPalette::Light);
    case 22: // 3D light
        return palette.color(QPalette::Midlight);
    case 23: // info text
        return palette.color(QPalette::ToolTipText);
    case 24: // info background
        return palette.color(QPalette::ToolTipBase);
    case 26: // hot light
        return palette.color(QPalette::Link);
    default:
        return {};
    }
}

constexpr std::int64_t kSystem = 0xFF000000;

constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", kClNone},
    {"clDefault", kClDefault},
    {"clScrollBar", kSystem | 0},
    {"clBackground", kSystem | 1},
    {"clActiveCaption", kSystem | 2},
    {"clInactiveCaption", kSystem | 3},
    {"clMenu", kSystem | 4},
    {"clWindow", kSystem | 5},
    {"clWindowFrame", kSystem | 6},
    {"clMenuText", kSystem | 7},
    {"clWindowText", kSystem | 8},
    {"clCaptionText", kSystem | 9},
    {"clActiveBorder", kSystem | 10},
    {"clInactiveBorder", kSystem | 11},
    {"clAppWorkSpace", kSystem | 12},
    {"clHighlight", kSystem | 13},
    {"clHighlightText", kSystem | 14},
    {"clBtnFace", kSystem | 15},
    {"clBtnShadow", kSystem | 16},
    {"clGrayText", kSystem | 17},
    {"clBtnText", kSystem | 18},
    {"clInactiveCaptionText", kSystem | 19},
    {"clBtnHighlight", kSystem | 20},
    {"cl3DDkShadow", kSystem | 21},
    {"cl3DLight", kSystem | 22},
    {"clInfoText", kSystem | 23},
    {"clInfoBk", kSystem | 24},
    {"clHotLight", kSystem | 26},
    {"clGradientActiveCaption", kSystem | 27},
    {"clGradientInactiveCaption", kSystem | 28},
    {"clMenuHighlight", kSystem | 29},
    {"clMenuBar", kSystem | 30},
};

} // namespace

QColor ColorFromPlatform(std::int64_t value)
{
    // Skins store colours as 32-bit numbers; system colours are negative there, or written as large
    // positive numbers in text. Only the low 32 bits count.
    auto bits = static_cast<std::uint32_t>(value);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        return SystemColor(static_cast<int>(bits & 0xFF));
    }
    if ((bits & 0xFF000000u) != 0) {
        return {}; // clNone, clDefault and palette-relative values
    }
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

std::optional<std::int64_t> PlatformColorByName(std::string_view name)
{
    for (const auto& color : kNamedColors) {
        if (SameName(color.name, name)) {
            return color.value;
        }
    }
    return std::nullopt;
}
