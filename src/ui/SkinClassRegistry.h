#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SkinControl;

// The class registry through which the skin reader creates controls by class name. Exactly the skin
// control family's registered classes are in it, in their fixed order; the edit boxes are not.
using SkinControlFactory = std::function<SkinControl*(QWidget* parent)>;

// Registers the control family. Runs before any form is created; running it again changes nothing.
void InitSkinControls();

// Adds a class; a name registered before keeps its first factory (returns false then).
bool RegisterSkinClass(std::string_view className, SkinControlFactory factory);

// Creates a control of a registered class (names compare without letter case, as the platform's
// class lookup does), owned by `parent`; nullptr for a class that is not registered.
SkinControl* CreateSkinControl(std::string_view className, QWidget* parent);

// The registered class names in registration order.
std::vector<std::string> RegisteredSkinClasses();
