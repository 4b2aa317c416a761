#pragma once

#include <cctype>
#include <string_view>

namespace platform {

// Whether two names are equal when ASCII letters are compared without regard to case, as Windows compares
// registry keys and version resource keys; other bytes compare as they are, whatever the locale.
inline bool SameAsciiName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace platform
