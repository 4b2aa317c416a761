#pragma once

#include <QString>

// The operator's version file of the mod packages: a JSON object whose "version" is a dotted version text.

// Whether the patch package is needed for going from the local version to the remote one. Compares part by
// part and answers true as soon as a remote part is greater than the local one at the same position, so a
// local 2.0 with a remote 1.5 needs it too; the game's packages have always been published that way.
bool CheckVersionNeedUpate(const QString& local, const QString& remote);

// What a version file says. Besides "version" it may name the SHA-256 of the main package ("mainSha256")
// and of the patch package ("patchSha256"), each of the ZIP archive as it is downloaded; a launcher with
// operator keys unpacks no package without its digest.
struct UpgradeVersionDocument
{
    QString version;
    QString mainSha256;
    QString patchSha256;
};

// Empty members when the text is no JSON object or lacks them (a digest that is not a text reads as empty).
UpgradeVersionDocument ReadVersionDocument(const QByteArray& text);

// The "version" member of a version file's text; empty when the text is no JSON object or has none.
QString VersionOfDocument(const QByteArray& text);
