#pragma once

#include <optional>
#include <string>
#include <vector>

// The display modes of the default display, for the game client's resolution list. Query only: the
// launcher never changes the display.
namespace platform {

struct DisplayMode
{
    int width = 0;
    int height = 0;
    // Vertical refresh in hertz; 0 when the system does not tell.
    double refreshRate = 0;
    // Colour depth in bits per pixel; 0 when the system does not tell.
    int bitsPerPixel = 0;

    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// Width, then height, then refresh rate, then depth, ascending.
bool operator<(const DisplayMode& a, const DisplayMode& b);

// The modes in that order, each once (what every backend gives back).
std::vector<DisplayMode> SortedUniqueModes(std::vector<DisplayMode> modes);

// The modes of the default display (on Windows the primary display device's settings; on X11 the primary
// output through XRandR, else the first connected output), sorted and without duplicates. Nothing when the modes cannot
// be listed (no display, no XRandR, another windowing system), with the reason in `reason` when it is given.
std::optional<std::vector<DisplayMode>> ListDisplayModes(std::string* reason = nullptr);

} // namespace platform
