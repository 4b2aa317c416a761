#pragma once

// The application's request to terminate: set by whatever finds that the launcher cannot run (an
// unreadable embedded configuration), checked by start-up so that the message loop ends as soon as it
// starts. Any thread may set it.
void RequestTermination();
bool TerminationRequested();
// For tests that provoke the request on purpose.
void ClearTerminationRequest();
