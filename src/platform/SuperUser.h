#pragma once

// Whether the launcher runs as the system's super-user (root). The web engine's sandbox cannot start for
// root on Linux; on Windows the sandbox works for administrators too, so the answer there is false.
namespace platform {

bool RunsAsSuperUser();

} // namespace platform
