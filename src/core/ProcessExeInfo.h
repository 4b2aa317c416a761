#pragma once

#include "launcherrecord/ExecutableRecord.h"

// The process-wide copy of the embedded configuration record, filled once when the application controller
// is created. Window thread only.
AExecutableStructure& ProcessExeInfo();
