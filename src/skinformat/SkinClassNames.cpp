#include "skinformat/SkinClassNames.h"

#include "support/TextCase.h"

#include <algorithm>
#include <array>

namespace {

// The edit boxes of the account dialogs are made by the window itself, never by a skin.
constexpr std::array<std::string_view, 21> kSkinClassNames = {
    "TuImageButton",
    "TuURLButton",
    "TuStartBtton",
    "TuMinimizeButton",
    "TuCloseButton",
    "TuConfigButton",
    "TuRegisterButton",
    "TuChangePassButton",
    "TuGetBackPassButton",
    "TuWebBrowser",
    "TuCurProgressBar",
    "TuAllProgressBar",
    "TuLable",
    "TuInfLable",
    "TuImage",
    "TuTreeView",
    "TuServerCombobox",
    "TuResolutionCombobox",
    "TuResolutionButton",
    "TuRepairButton",
    "TuForm",
};

} // namespace

std::span<const std::string_view> SkinClassNames()
{
    return kSkinClassNames;
}

bool IsSkinClass(std::string_view className)
{
    return std::any_of(kSkinClassNames.begin(), kSkinClassNames.end(),
                       [className](std::string_view name) { return SameName(name, className); });
}
