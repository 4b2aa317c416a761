#include "common/ScopedEnvironment.h"

#include <cstdlib>

namespace {

void Set(const std::string& name, const char* value)
{
#ifdef _WIN32
    // An empty value removes the variable on Windows; an empty one cannot be set there.
    ::_putenv_s(name.c_str(), value != nullptr ? value : "");
#else
    if (value != nullptr) {
        ::setenv(name.c_str(), value, 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

} // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name)
{
    if (const char* old = std::getenv(name)) {
        old_ = old;
    }
    Set(name_, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    Set(name_, old_ ? old_->c_str() : nullptr);
}
