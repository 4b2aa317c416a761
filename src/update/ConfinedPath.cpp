/*
 * Normalizes an untrusted relative path, or refuses it with a reason, by looking at its text
 * alone.
 */
#include "update/ConfinedPath.h"

#include <QStringList>

ConfinedPath ConfineRelativePath(const QString& path)
{
    QString slashed = path;
    // Done before the checks so that "\x" and "..\x" are caught too.
    slashed.replace(u'\\', u'/');
    if (slashed.contains(QChar(u'\0'))) {
        return {{}, QStringLiteral("a NUL character in \"%1\"").arg(path)};
    }
    if (slashed.startsWith(u'/')) {
        return {{}, QStringLiteral("an absolute path \"%1\"").arg(path)};
    }
    // "C:", also in the middle ("a/C:/b"): no name of a Windows file system holds a colon.
    if (slashed.contains(u':')) {
        return {{}, QStringLiteral("a drive letter or stream in \"%1\"").arg(path)};
    }
    QStringList kept;
    for (const QString& part : slashed.split(u'/', Qt::SkipEmptyParts)) {
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == QLatin1StringView("..")) {
            return {{}, QStringLiteral("a \"..\" component in \"%1\"").arg(path)};
        }
        // "a\.\b//c" becomes "a/b/c", and "." alone becomes empty.
        if (part != QLatin1StringView(".")) {
            kept << part;
        }
    }
    return {kept.join(u'/'), {}};
}
