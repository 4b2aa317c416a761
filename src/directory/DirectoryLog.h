#pragma once

#include "net/QtDebugLog.h"

#include <QString>

// Documents are logged whole, but one from a broken or hostile server can be many megabytes: longer
// texts are cut to their first 64 KiB and marked with their full length.
QString LogExcerpt(const QString& text);
