#pragma once

#include <QString>

// The game folder's registry access (under HKEY_LOCAL_MACHINE; elsewhere the platform's store of such
// values). Kind 1 is a text value, kind 2 an integer carried as decimal text. Both log key, value name and
// text.

// Reads the value into `text`: kind 1 trimmed of surrounding spaces. True when the key opened and the text
// is not empty; when the key cannot be opened `text` keeps its previous value.
bool ReadRegistryPath(int kind, const QString& key, const QString& valueName, QString& text);
// True when the key opened and the value was written.
bool WriteRegistryPath(int kind, const QString& key, const QString& valueName, const QString& text);
