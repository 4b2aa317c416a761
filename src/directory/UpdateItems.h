#pragma once

#include "directory/ServerEnums.h"
#include "support/Collection.h"

#include <QString>

// One file that the launcher keeps up to date in the game folder.
class TUpdateItem : public TuCollectionItem
{
public:
    explicit TUpdateItem(TCollection* collection) : TuCollectionItem(collection) {}

    // Into another TUpdateItem also copies every property.
    void AssignTo(TCollectionItem* destination) const override;

    QString Url;
    QString Code;
    // SHA-256 of the file as it is downloaded (for an archive, the archive itself), 64 hexadecimal digits of
    // either letter case. A launcher with operator keys installs nothing without it.
    QString Sha256;
    bool Zip = false;
    QString Path;
    QString FileName;
    TupDownKind DownKind = TupDownKind::dkHttp;
    TutDownType DownType = TutDownType::dtSystem;
};

class TUpdateItems : public TuCollection
{
public:
    explicit TUpdateItems(void* owner);

    TUpdateItem* Add() override;
    TUpdateItem* Items(int index) const;
    // How many items have the download type.
    int CountOf(TutDownType type) const;
};
