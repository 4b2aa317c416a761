#pragma once

#include <QString>

// The current local date and time as log lines carry it, e.g. "2024/5/1 9:03:07": the same form whatever the
// system's locale, with seconds, so that lines of the launcher's log and the micro-client's can be laid side
// by side.
QString DateTimeText();
