#pragma once

#include <span>
#include <string_view>

// The classes a skin may name for its controls, in the order the window registers them. The window
// creates its controls from this list and the skin compiler checks a skin against it, so a class that
// the window would stop at is refused when the skin is compiled.
std::span<const std::string_view> SkinClassNames();

// Whether a skin may name the class; names compare without letter case, as the window's lookup does.
bool IsSkinClass(std::string_view className);
