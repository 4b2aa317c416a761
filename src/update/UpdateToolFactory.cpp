#include "update/AlbumUpdateTool.h"
#include "update/FtpUpdateTool.h"
#include "update/HttpUpdateTool.h"
#include "update/ShareUpdateTools.h"

std::unique_ptr<TUpdateTool> TUpdateTool::CreateTool(TUpdateItem& item)
{
    switch (item.DownKind) {
    case TupDownKind::dkHttp:
        return std::make_unique<THttpUpdateTool>(item);
    case TupDownKind::dkBAIDUNetDisk:
        return std::make_unique<TBAIDUStoreUpdateTool>(item);
    case TupDownKind::dt360NetDisk:
        return std::make_unique<T360StoreUpdateTool>(item);
    case TupDownKind::dkFtp:
        return std::make_unique<TFtpUpdateTool>(item);
    case TupDownKind::dkAlbum:
        return std::make_unique<TAlbumUpdateTool>(item);
    }
    return nullptr;
}
