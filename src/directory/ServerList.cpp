/*
 * Gives the server list its typed items: how they are copied, their state label, and casts that
 * rely on the item class passed to the TServerList constructor.
 */
#include "directory/ServerList.h"

void TServerItem::AssignTo(TCollectionItem* destination) const
{
    TuCollectionItem::AssignTo(destination);
    // A destination that is not a TServerItem gives null here and gets only what the base class
    // call did.
    auto* target = dynamic_cast<TServerItem*>(destination);
    if (target == nullptr) {
        return;
    }
    target->Port = Port;
    target->Host = Host;
    target->ServerName = ServerName;
    target->GroupName = GroupName;
    target->Key = Key;
    target->DisplayName = DisplayName;
    target->ImageIndex = ImageIndex;
}

QString TServerItem::StateText() const
{
    switch (State) {
    case 1:
        return QStringLiteral("-新服");
    case 2:
        return QStringLiteral("-畅通");
    case 3:
        return QStringLiteral("-爆满");
    case 4:
        return QStringLiteral("-维护");
    default:
        return {};
    }
}

TServerList::TServerList(void* owner) : TuCollection(owner, ItemClassOf<TServerItem>()) {}

TServerItem* TServerList::Add()
{
    return static_cast<TServerItem*>(TuCollection::Add());
}

TServerItem* TServerList::Items(int index) const
{
    return static_cast<TServerItem*>(TuCollection::Items(index));
}
