#pragma once

#include "support/Collection.h"

#include <QByteArray>
#include <QString>

// One login server as the tree and the server combobox show it.
class TServerItem : public TuCollectionItem
{
public:
    explicit TServerItem(TCollection* collection) : TuCollectionItem(collection) {}

    // Into another TServerItem also copies Port, Host, ServerName, GroupName, Key, DisplayName and
    // ImageIndex (not Srvid and State).
    void AssignTo(TCollectionItem* destination) const override;

    // "-新服", "-畅通", "-爆满", "-维护" for states 1 to 4, shown after DisplayName; other states have none.
    QString StateText() const;

    QString GroupName;
    QString ServerName;
    QString DisplayName;
    QString Host;
    int Port = 0;
    // The server's transport key text for the message coder.
    QByteArray Key;
    // Image of the tree node; -1 for none.
    int ImageIndex = -1;
    QString Srvid;
    int State = 0;
    // The tree draws the node green while set, red otherwise; selecting the server sets it again.
    bool Available = true;
};

class TServerList : public TuCollection
{
public:
    explicit TServerList(void* owner);

    TServerItem* Add() override;
    TServerItem* Items(int index) const;
};
