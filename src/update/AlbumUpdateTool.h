#pragma once

#include "update/UpdateTool.h"

#include <QString>
#include <QStringList>

#include <optional>

// Entries published as a series of 24-bit bitmaps in a photo album: each picture carries one consecutive
// piece of the file in its pixels. Prepare reads the album page for its sign and the album service's
// picture list; Download fetches every picture into a file of its own beside TempFile and joins their
// pieces into TempFile.
class TAlbumUpdateTool : public TUpdateTool
{
public:
    using TUpdateTool::TUpdateTool;

    qint64 GetTotal() const override { return Parts.size(); }
    void Prepare() override;
    // True unless the joined file is a plain file whose MD5 differs from Code; Downloaded tells whether a
    // non-empty file came. A picture that cannot be fetched or read raises TUpdateError, as do pictures
    // that together pass Limits.maxFileBytes (each one is held to Limits.maxPageBytes).
    bool Download() override;

    // Picture addresses, in file order.
    QStringList Parts;
    int PartsDone = 0;
};

// The sign of an album page ("picSign: '...'"); empty without one.
QString AlbumSign(const QString& page);
// The picture addresses of the album service's detail answer: the pictures in the order of their names
// (letter case ignored; a duplicate name maps to the first picture of that name), backslashes removed
// from the addresses. Nothing when the answer has not as many addresses as names.
std::optional<QStringList> AlbumPictureSources(const QString& detail);
