#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The piece of a file hidden in the pixels of a 24-bit bitmap of a photo album. Rows are read from the
// top row of the image down, whatever order the file stores them in, each as its width × 3 pixel bytes
// (the padding to a multiple of 4 is not read). The top row starts with the piece's length L (32 bits,
// little-endian, signed) and two bytes that are skipped; the piece follows there and in the next rows
// until L bytes are taken or the pixels end. L of 0 or less is an empty piece.
struct TBitmapPayload
{
    bool ok = false;
    QByteArray piece;
    // Why the picture is not a bitmap that can carry a piece.
    QString error;
};

TBitmapPayload ExtractBitmapPayload(QByteArrayView picture);
