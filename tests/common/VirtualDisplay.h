#pragma once

#include <sys/types.h>

#include <string>

// A real X server for the tests that need one: Xvfb on a display number it picks itself (free by
// construction), with the given screen ("1280x1024x24"), stopped when the object goes.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const std::string& screen);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when Xvfb could not start.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};
