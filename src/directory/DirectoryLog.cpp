/*
 * Cuts document text longer than 65536 UTF-16 units to that length and appends the full count.
 */
#include "directory/DirectoryLog.h"

QString LogExcerpt(const QString& text)
{
    constexpr qsizetype kMaxLoggedChars = 64 * 1024;
    if (text.size() <= kMaxLoggedChars) {
        return text;
    }
    return text.left(kMaxLoggedChars) + QStringLiteral("...(%1 chars)").arg(text.size());
}
