#pragma once

#include <QString>

// The debug log from Qt code: the text as UTF-8. This folder is the lowest one that uses Qt, so every
// Qt-using layer logs through here instead of converting at each call.
void DebugLogText(const QString& text);
