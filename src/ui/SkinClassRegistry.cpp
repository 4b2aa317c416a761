/*
 * Maps class names to functions that build the matching control, so that a name read as text can
 * become a widget. InitSkinControls has to fill the list before CreateSkinControl can find a
 * class. The list is searched from the front and grows only at its end, which makes lookup and
 * registration order the same.
 */
#include "ui/SkinClassRegistry.h"

#include "ui/SkinValues.h"
#include "ui/TuActionButtons.h"
#include "ui/TuComboboxes.h"
#include "ui/TuCustomForm.h"
#include "ui/TuImage.h"
#include "ui/TuLable.h"
#include "ui/TuProgressBar.h"
#include "ui/TuTreeView.h"
#include "ui/TuURLButton.h"
#include "ui/TuWebBrowser.h"

#include <utility>

namespace {

struct RegisteredClass
{
    std::string name;
    SkinControlFactory factory;
};

// The list is created at the first call, so a registration made from another file's static
// initialiser would still find it ready.
std::vector<RegisteredClass>& Registry()
{
    static std::vector<RegisteredClass> registry;
    return registry;
}

// T needs a constructor taking the parent widget and must derive from SkinControl; the caller gets
// the pointer to that base part.
template <typename T>
SkinControlFactory Factory()
{
    return [](QWidget* parent) -> SkinControl* { return new T(parent); };
}

} // namespace

bool RegisterSkinClass(std::string_view className, SkinControlFactory factory)
{
    // The check ignores letter case: after "TuImage", "tuimage" is refused. A class registered
    // before InitSkinControls therefore keeps its factory over the built-in one.
    for (const auto& entry : Registry()) {
        if (SameName(entry.name, className)) {
            return false;
        }
    }
    Registry().push_back({std::string(className), std::move(factory)});
    return true;
}

void InitSkinControls()
{
    // The text is what lookup compares, not the C++ type name, so renaming a class must leave its
    // text alone. The results are ignored because a refusal just means the name is already there.
    RegisterSkinClass("TuImageButton", Factory<TuImageButton>());
    RegisterSkinClass("TuURLButton", Factory<TuURLButton>());
    RegisterSkinClass("TuStartBtton", Factory<TuStartBtton>());
    RegisterSkinClass("TuMinimizeButton", Factory<TuMinimizeButton>());
    RegisterSkinClass("TuCloseButton", Factory<TuCloseButton>());
    RegisterSkinClass("TuConfigButton", Factory<TuConfigButton>());
    RegisterSkinClass("TuRegisterButton", Factory<TuRegisterButton>());
    RegisterSkinClass("TuChangePassButton", Factory<TuChangePassButton>());
    RegisterSkinClass("TuGetBackPassButton", Factory<TuGetBackPassButton>());
    RegisterSkinClass("TuWebBrowser", Factory<TuWebBrowser>());
    RegisterSkinClass("TuCurProgressBar", Factory<TuCurProgressBar>());
    RegisterSkinClass("TuAllProgressBar", Factory<TuAllProgressBar>());
    RegisterSkinClass("TuLable", Factory<TuLable>());
    RegisterSkinClass("TuInfLable", Factory<TuInfLable>());
    RegisterSkinClass("TuImage", Factory<TuImage>());
    RegisterSkinClass("TuTreeView", Factory<TuTreeView>());
    RegisterSkinClass("TuServerCombobox", Factory<TuServerCombobox>());
    RegisterSkinClass("TuResolutionCombobox", Factory<TuResolutionCombobox>());
    RegisterSkinClass("TuResolutionButton", Factory<TuResolutionButton>());
    RegisterSkinClass("TuRepairButton", Factory<TuRepairButton>());
    RegisterSkinClass("TuForm", Factory<TuForm>());
}

SkinControl* CreateSkinControl(std::string_view className, QWidget* parent)
{
    for (const auto& entry : Registry()) {
        if (SameName(entry.name, className)) {
            return entry.factory(parent);
        }
    }
    return nullptr;
}

std::vector<std::string> RegisteredSkinClasses()
{
    std::vector<std::string> names;
    // The names are copied, so a list obtained earlier does not follow later registrations.
    for (const auto& entry : Registry()) {
        names.push_back(entry.name);
    }
    return names;
}
