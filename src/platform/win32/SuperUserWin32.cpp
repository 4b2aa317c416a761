#include "platform/SuperUser.h"

namespace platform {

bool RunsAsSuperUser()
{
    return false;
}

} // namespace platform
