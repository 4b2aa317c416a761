#pragma once

#include <QString>

// The current local date and time as log lines carry it, e.g. "2024/5/1 9:03:07".
QString DateTimeText();
