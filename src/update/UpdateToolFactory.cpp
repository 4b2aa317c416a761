/*
 * Picks the tool subclass by the entry's download kind; every subclass gets the same item and
 * staging folder.
 */
#include "update/AlbumUpdateTool.h"
#include "update/FtpUpdateTool.h"
#include "update/HttpUpdateTool.h"
#include "update/ShareUpdateTools.h"

std::unique_ptr<TUpdateTool> TUpdateTool::CreateTool(TUpdateItem& item, const QString& stagingFolder)
{
    switch (item.DownKind) {
    case TupDownKind::dkHttp:
        return std::make_unique<THttpUpdateTool>(item, stagingFolder);
    case TupDownKind::dkBAIDUNetDisk:
        return std::make_unique<TBAIDUStoreUpdateTool>(item, stagingFolder);
    case TupDownKind::dt360NetDisk:
        return std::make_unique<T360StoreUpdateTool>(item, stagingFolder);
    case TupDownKind::dkFtp:
        return std::make_unique<TFtpUpdateTool>(item, stagingFolder);
    case TupDownKind::dkAlbum:
        return std::make_unique<TAlbumUpdateTool>(item, stagingFolder);
    }
    // Reached by a value outside the cases above; TUpdateManager::Run then skips the entry, still
    // sending its begin and end events.
    return nullptr;
}
