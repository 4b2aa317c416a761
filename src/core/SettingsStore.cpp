/*
 * Ties the settings in memory to the file named after the title; a failed load leaves the held
 * values as they are.
 */
#include "core/SettingsStore.h"

#include "core/SettingsFile.h"

TSettingsStore::TSettingsStore(QString title) : title_(std::move(title))
{
    Load();
}

void TSettingsStore::Load()
{
    LoadSettingsFile(FileName(), settings_);
}

void TSettingsStore::Save() const
{
    SaveSettingsFile(FileName(), settings_);
}

QString TSettingsStore::FileName() const
{
    return SettingsFilePath(title_);
}
