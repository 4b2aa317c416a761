/*
 * Keeps a registry of files under upper-case names, so adding and finding ignore letter case.
 */
#include "update/FileDownManager.h"

void TFileDownManager::AddFile(const QString& fileName, const QString& url, TupDownKind downKind, bool zip, bool flag,
                               const QString& path)
{
    const QString key = fileName.toUpper();
    // The first registration wins; a later one changes nothing, not even the address.
    if (files_.contains(key)) {
        return;
    }
    auto item = std::make_shared<TFileItem>();
    item->FileName = key;
    item->Done = flag;
    item->Url = url;
    item->Path = path;
    item->Zip = zip;
    item->DownKind = downKind;
    files_.insert(key, std::move(item));
}

const TFileItem* TFileDownManager::FindFile(const QString& fileName) const
{
    const auto found = files_.constFind(fileName.toUpper());
    // The registry keeps ownership; the caller only borrows the pointer.
    return found == files_.cend() ? nullptr : found->get();
}
