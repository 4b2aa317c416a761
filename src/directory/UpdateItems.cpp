/*
 * Keeps a typed list of downloadable files on top of a general collection, copying an item's
 * properties and counting items by download type.
 */
#include "directory/UpdateItems.h"

void TUpdateItem::AssignTo(TCollectionItem* destination) const
{
    // The inherited copy takes Name and Enable.
    TuCollectionItem::AssignTo(destination);
    // The cast gives null for another kind of item, which then gets only the inherited fields.
    auto* target = dynamic_cast<TUpdateItem*>(destination);
    if (target == nullptr) {
        return;
    }
    target->Url = Url;
    target->Code = Code;
    target->Sha256 = Sha256;
    target->Zip = Zip;
    target->Path = Path;
    target->FileName = FileName;
    target->DownKind = DownKind;
    target->DownType = DownType;
}

TUpdateItems::TUpdateItems(void* owner) : TuCollection(owner, ItemClassOf<TUpdateItem>()) {}

TUpdateItem* TUpdateItems::Add()
{
    // The cast relies on the constructor, which names TUpdateItem as the class of the items.
    return static_cast<TUpdateItem*>(TuCollection::Add());
}

TUpdateItem* TUpdateItems::Items(int index) const
{
    return static_cast<TUpdateItem*>(TuCollection::Items(index));
}

int TUpdateItems::CountOf(TutDownType type) const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->DownType == type) {
            ++count;
        }
    }
    return count;
}
