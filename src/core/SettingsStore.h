#pragma once

#include "core/ClientSettings.h"

#include <QString>

// The player's settings and their file, named after the launcher's title from the start: a launcher never
// reads or writes a file named after its executable.
class TSettingsStore
{
public:
    explicit TSettingsStore(QString title);

    // Reads the file again; its keys win over what is held (the server list's display defaults).
    void Load();
    void Save() const;
    QString FileName() const;
    const QString& Title() const { return title_; }

    TClientSettings& Settings() { return settings_; }
    const TClientSettings& Settings() const { return settings_; }

private:
    QString title_;
    TClientSettings settings_;
};
