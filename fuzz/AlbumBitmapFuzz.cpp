// A photo album's picture: the piece of an update file carried in the pixels of a 24-bit bitmap; and the
// album's pages, from which the sign and the picture addresses are read.
#include "update/AlbumUpdateTool.h"
#include "update/BitmapPayload.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ExtractBitmapPayload(bytes);
    const QString page = QString::fromUtf8(bytes);
    AlbumSign(page);
    AlbumPictureSources(page);
    return 0;
}
