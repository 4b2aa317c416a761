/*
 * Hands Qt text to the platform's DebugLog as a UTF-8 std::string.
 */
#include "net/QtDebugLog.h"

#include "platform/DebugLog.h"

void DebugLogText(const QString& text)
{
    DebugLog(text.toStdString());
}
