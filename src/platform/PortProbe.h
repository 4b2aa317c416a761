#pragma once

namespace platform {

// Whether a TCP port is taken on this machine: binds a fresh socket to it on all local IPv4 addresses and
// answers true only when that fails because the address is in use. Any other failure (no socket, a port
// outside 1 .. 65535, no permission) answers false, so that the caller's own attempt to listen reports it.
bool IsPortInUse(int port);

} // namespace platform
