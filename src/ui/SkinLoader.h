#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

class TuCustomForm;

// A skin that could not be read whole: the package does not decipher to a zlib stream, the form
// description is damaged, or it names a class outside the registered ones. Controls created before
// the fault stay on the form.
class SkinLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SkinLoadReport
{
    int controlsCreated = 0;
    int propertiesSet = 0;
    // Properties that a control does not have or whose values do not fit: skipped, the rest loads.
    int propertiesSkipped = 0;
};

// Reads a skin package into an existing form: the form's own properties from the description's root
// object, then each child object as a new control of its registered class, owned by the form, with
// its properties. An unknown or unreadable property is skipped and reading goes on (skipped ones are
// logged once per load). Throws SkinLoadError as described above.
SkinLoadReport LoadSkin(TuCustomForm& form, std::span<const std::uint8_t> package);

// The same from a plain component stream (no cipher, no zlib).
SkinLoadReport LoadSkinStream(TuCustomForm& form, std::span<const std::uint8_t> stream);
