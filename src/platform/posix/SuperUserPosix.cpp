#include "platform/SuperUser.h"

#include <unistd.h>

namespace platform {

bool RunsAsSuperUser()
{
    return ::geteuid() == 0;
}

} // namespace platform
