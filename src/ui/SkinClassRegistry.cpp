/*
 * Maps skin class names to factories that construct the matching controls. Start-up registration
 * walks the skin format's name list, looks each name up in a fixed table and appends the pair to
 * one shared list. Creation and listing read that same list, so registration has to come before
 * the first control is created.
 */
#include "ui/SkinClassRegistry.h"

#include "skinformat/SkinClassNames.h"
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

#include <map>
#include <stdexcept>
#include <utility>

namespace {

struct RegisteredClass
{
    // An owned copy, so the caller's view need not outlive the registration.
    std::string name;
    SkinControlFactory factory;
};

std::vector<RegisteredClass>& Registry()
{
    // Built on the first call, so it is ready however early a caller registers a class.
    static std::vector<RegisteredClass> registry;
    return registry;
}

// T needs a constructor taking a parent widget and must derive from SkinControl; the conversion on
// return yields the SkinControl part of the new object.
template <typename T>
SkinControlFactory Factory()
{
    return [](QWidget* parent) -> SkinControl* { return new T(parent); };
}

// Each class a skin may name with the control it makes. The names and their order are the skin format's
// (skinformat/SkinClassNames.h), which the skin compiler checks skins against.
SkinControlFactory FactoryFor(std::string_view className)
{
    // The keys view string literals, which live as long as the program. Lookup here is
    // case-sensitive, unlike in the registry, so each key must match the format's spelling
    // exactly, "TuStartBtton" included.
    static const std::map<std::string_view, SkinControlFactory> factories = {
        {"TuImageButton", Factory<TuImageButton>()},
        {"TuURLButton", Factory<TuURLButton>()},
        {"TuStartBtton", Factory<TuStartBtton>()},
        {"TuMinimizeButton", Factory<TuMinimizeButton>()},
        {"TuCloseButton", Factory<TuCloseButton>()},
        {"TuConfigButton", Factory<TuConfigButton>()},
        {"TuRegisterButton", Factory<TuRegisterButton>()},
        {"TuChangePassButton", Factory<TuChangePassButton>()},
        {"TuGetBackPassButton", Factory<TuGetBackPassButton>()},
        {"TuWebBrowser", Factory<TuWebBrowser>()},
        {"TuCurProgressBar", Factory<TuCurProgressBar>()},
        {"TuAllProgressBar", Factory<TuAllProgressBar>()},
        {"TuLable", Factory<TuLable>()},
        {"TuInfLable", Factory<TuInfLable>()},
        {"TuImage", Factory<TuImage>()},
        {"TuTreeView", Factory<TuTreeView>()},
        {"TuServerCombobox", Factory<TuServerCombobox>()},
        {"TuResolutionCombobox", Factory<TuResolutionCombobox>()},
        {"TuResolutionButton", Factory<TuResolutionButton>()},
        {"TuRepairButton", Factory<TuRepairButton>()},
        {"TuForm", Factory<TuForm>()},
    };
    const auto found = factories.find(className);
    if (found == factories.end()) {
        // A class added to the skin format without its control: a build that cannot show such skins.
        throw std::logic_error("no control for the skin class " + std::string(className));
    }
    return found->second;
}

} // namespace

bool RegisterSkinClass(std::string_view className, SkinControlFactory factory)
{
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
    // Registration order comes from this list, not from the sorted map. If a name has no factory
    // the exception ends the loop, and the names before it stay registered.
    for (std::string_view name : SkinClassNames()) {
        RegisterSkinClass(name, FactoryFor(name));
    }
}

SkinControl* CreateSkinControl(std::string_view className, QWidget* parent)
{
    for (const auto& entry : Registry()) {
        if (SameName(entry.name, className)) {
            // A factory must not register classes itself: growing the vector could move the entry
            // being called.
            return entry.factory(parent);
        }
    }
    return nullptr;
}

std::vector<std::string> RegisteredSkinClasses()
{
    std::vector<std::string> names;
    for (const auto& entry : Registry()) {
        names.push_back(entry.name);
    }
    return names;
}
