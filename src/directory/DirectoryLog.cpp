#include "directory/DirectoryLog.h"

#include "platform/DebugLog.h"

void LogLine(const QString& text)
{
    DebugLog(text.toStdString());
}

QString LogExcerpt(const QString& text)
{
    constexpr qsizetype kMaxLoggedChars = 64 * 1024;
    if (text.size() <= kMaxLoggedChars) {
        return text;
    }
    return text.left(kMaxLoggedChars) + QStringLiteral("...(%1 chars)").arg(text.size());
}
