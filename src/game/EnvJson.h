#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// env.json, the game client's environment file in the game folder: the sign text followed by the XXTEA
// ciphertext of one compact UTF-8 JSON object under the env key text (both deployment settings shared
// with the game client). No line break follows.

// The file's bytes for a JSON text.
QByteArray EncodeEnvJson(const QString& jsonText);
// The JSON object's text as the writer stores it: no whitespace, non-ASCII characters as they are.
QString CompactJsonText(const QJsonObject& object);
// Replaces the whole file at `path` with the encoding of `jsonText`, through a file beside it renamed over
// it, so that a crash never leaves an env.json half old and half new. Logs the path and the ciphertext
// length, never the plain text or the keys. Throws std::runtime_error naming the file and the reason.
void WriteEnvJson(const QString& path, const QString& jsonText);
