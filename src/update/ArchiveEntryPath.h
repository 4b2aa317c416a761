#pragma once

#include <QString>

// Where an archive entry may go: its stored name read as a path below the folder it is unpacked into.
// Archives come from the network, so a name must not climb out of that folder.
struct ConfinedEntryPath
{
    // The name with "/" separators and no empty or "." components; empty when refused or when the name
    // stands for the folder itself.
    QString relative;
    // Why the name is refused (for the log and the status); empty when it is accepted.
    QString refusal;
};

// Reads a stored name: backslashes count as separators (archives made on Windows use them); an absolute
// path, a drive letter, a ".." component or a NUL character is refused.
ConfinedEntryPath ConfineEntryPath(const QString& storedName);
