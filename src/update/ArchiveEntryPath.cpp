/*
 * Reduces an archive entry's stored name to a relative path of plain components, or refuses it
 * with a reason. Separators are unified first, so that the later tests need to know only "/";
 * tests on the whole name come next, then one on each component.
 */
#include "update/ArchiveEntryPath.h"

#include <QStringList>

namespace {

bool StartsWithDriveLetter(const QString& name)
{
    // The length is tested first, as a shorter name has no second character to look at.
    return name.size() >= 2 && name[1] == u':' &&
           ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
}

ConfinedEntryPath Refused(const QString& why)
{
    return {QString(), why};
}

} // namespace

ConfinedEntryPath ConfineEntryPath(const QString& storedName)
{
    QString name = storedName;
    name.replace(u'\\', u'/');
    if (name.contains(QChar(u'\0'))) {
        return Refused(QStringLiteral("a NUL character in the name"));
    }
    if (name.startsWith(u'/')) {
        return Refused(QStringLiteral("an absolute path"));
    }
    if (StartsWithDriveLetter(name)) {
        return Refused(QStringLiteral("a drive letter"));
    }
    QStringList kept;
    // Skipping empty parts and "." turns "a\.\b//c.txt" into "a/b/c.txt". A name such as "./"
    // leaves nothing and is accepted with an empty path, which the caller has to handle.
    for (const QString& component : name.split(u'/', Qt::SkipEmptyParts)) {
        if (component == u"..") {
            return Refused(QStringLiteral("a \"..\" component"));
        }
        // No Windows file name holds a colon: after "./" is dropped, "./C:x" would name a drive, and
        // "a:b" a data stream of another file.
        if (component.contains(u':')) {
            return Refused(QStringLiteral("a drive letter or stream name"));
        }
        if (component != u".") {
            kept.append(component);
        }
    }
    return {kept.join(u'/'), QString()};
}
