#pragma once

#include <QString>

// The operator's version file of the mod packages: a JSON object whose "version" is a dotted version text.

// Whether the patch package is needed for going from the local version to the remote one. Compares part by
// part and answers true as soon as a remote part is greater than the local one at the same position, so a
// local 2.0 with a remote 1.5 needs it too; the game's packages have always been published that way.
bool CheckVersionNeedUpate(const QString& local, const QString& remote);

// The "version" member of a version file's text; empty when the text is no JSON object or has none.
QString VersionOfDocument(const QByteArray& text);
