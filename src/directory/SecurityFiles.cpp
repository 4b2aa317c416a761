/*
 * Narrows the generic collection to TSecurityFile; the item class passed to the constructor is
 * what the unchecked casts rely on.
 */
#include "directory/SecurityFiles.h"

TSecurityFiles::TSecurityFiles(void* owner) : TuCollection(owner, ItemClassOf<TSecurityFile>()) {}

TSecurityFile* TSecurityFiles::Add()
{
    return static_cast<TSecurityFile*>(TuCollection::Add());
}

TSecurityFile* TSecurityFiles::Items(int index) const
{
    return static_cast<TSecurityFile*>(TuCollection::Items(index));
}
