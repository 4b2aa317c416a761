#pragma once

#include <QByteArray>
#include <QList>

// A writer of small uncompressed RAR archives for the tests: no RAR writer is packaged for Debian.
// Entries are stored as they are, with their names exactly as given (hostile ones included).
struct RarEntry
{
    enum class Kind
    {
        File,
        Folder,
        // A Unix symbolic link whose target is `data` (RAR 4 only).
        Link,
    };
    QByteArray name;
    QByteArray data;
    Kind kind = Kind::File;
};

QByteArray WriteRar4(const QList<RarEntry>& entries);
QByteArray WriteRar5(const QList<RarEntry>& entries);
