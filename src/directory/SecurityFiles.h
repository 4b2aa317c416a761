#pragma once

#include "support/Collection.h"

#include <QString>

// A protected file of the game folder and its password.
class TSecurityFile : public TuCollectionItem
{
public:
    explicit TSecurityFile(TCollection* collection) : TuCollectionItem(collection) {}

    QString FileName;
    QString Password;
};

class TSecurityFiles : public TuCollection
{
public:
    explicit TSecurityFiles(void* owner);

    TSecurityFile* Add() override;
    TSecurityFile* Items(int index) const;
};
