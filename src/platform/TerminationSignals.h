#pragma once

// The system's requests to end the process (on POSIX: SIGTERM, SIGINT and SIGHUP; on Windows the console's
// Ctrl+C, Ctrl+Break and close) turned into an event that the message loop can watch, so that the launcher
// ends through its normal shut-down and leaves no rendezvous files behind.
namespace platform {

// Installs the handlers once and returns a descriptor (on Windows a socket) that becomes readable when such a
// request arrives, or -1 when the system has no such requests or they cannot be watched.
int WatchTerminationSignals();

// Takes the pending requests off the descriptor, once it was readable.
void DrainTerminationSignals();

} // namespace platform
