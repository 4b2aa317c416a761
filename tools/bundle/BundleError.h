#pragma once

#include <stdexcept>

// A failure the operator can act on; its text is the whole message.
class BundleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
