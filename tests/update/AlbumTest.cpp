#include "common/LogCapture.h"
#include "directory/ServerInfo.h"
#include "update/AlbumUpdateTool.h"
#include "update/BitmapPayload.h"
#include "update/UpdateFixture.h"
#include "update/UpdateManager.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QtEndian>

namespace {

// A 24-bit bitmap of `width` × `rows` pixels whose pixel bytes, top row first, are `pixels` (padded with
// zeros); stored bottom row first unless topDown.
QByteArray Bitmap(int width, int rows, const QByteArray& pixels, bool topDown = false)
{
    const int rowBytes = width * 3;
    // Bitmap rows are filled up to a multiple of four bytes: a width of 5 gives 15 bytes and a
    // stride of 16, a width of 7 gives 21 and 24.
    const int stride = (rowBytes + 3) / 4 * 4;
    QByteArray image;
    for (int r = 0; r < rows; ++r) {
        // Chooses which picture row is stored next. With four rows bottom-up, the first one
        // written is row 3.
        const int top = topDown ? r : rows - 1 - r;
        // Past the end of the pixels mid() returns fewer bytes or none, and the fill below then
        // covers both the missing pixels and the row padding.
        QByteArray row = pixels.mid(top * rowBytes, rowBytes);
        row.append(QByteArray(stride - row.size(), '\0'));
        image += row;
    }
    // 14 bytes of file header and 40 of information header. All numbers in them are little-endian,
    // whatever the machine.
    QByteArray header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(54 + image.size(), header.data() + 2);
    qToLittleEndian<quint32>(54, header.data() + 10);
    qToLittleEndian<quint32>(40, header.data() + 14);
    qToLittleEndian<qint32>(width, header.data() + 18);
    // A negative height is how the format marks rows stored from the top down.
    qToLittleEndian<qint32>(topDown ? -rows : rows, header.data() + 22);
    qToLittleEndian<quint16>(1, header.data() + 26);
    qToLittleEndian<quint16>(24, header.data() + 28);
    return header + image;
}

// A picture carrying the piece under a length field of `length`.
QByteArray PiecePicture(const QByteArray& piece, qint32 length, int width = 5, bool topDown = false)
{
    // The piece is preceded by six bytes: its length in the first four, little-endian, and two
    // that stay zero.
    QByteArray pixels(6, '\0');
    qToLittleEndian<qint32>(length, pixels.data());
    pixels += piece;
    // Rounds up to whole rows: a piece of 42 bytes makes 48 with its prefix, and at 15 bytes a row
    // that needs 4 rows.
    const int rows = static_cast<int>((pixels.size() + width * 3 - 1) / (width * 3));
    return Bitmap(width, rows, pixels, topDown);
}

TEST(BitmapPayloadTest, PiecesFromTheTopRowDown)
{
    const QByteArray piece = "a piece of a file spread over several rows";
    // The same piece has to come back whatever the row order or padding. A length of zero or below
    // is no error but gives an empty piece.
    const struct
    {
        const char* what;
        QByteArray picture;
        QByteArray expected;
    } cases[] = {
        {"bottom-up", PiecePicture(piece, piece.size()), piece},
        {"top-down", PiecePicture(piece, piece.size(), 5, true), piece},
        {"padded rows", PiecePicture(piece, piece.size(), 7), piece},
        {"shorter length", PiecePicture(piece, 5), piece.left(5)},
        {"length 0", PiecePicture(piece, 0), QByteArray()},
        {"negative length", PiecePicture(piece, -3), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TBitmapPayload payload = ExtractBitmapPayload(c.picture);
        ASSERT_TRUE(payload.ok) << payload.error.toStdString();
        EXPECT_EQ(payload.piece, c.expected);
    }
    // A length beyond the pixels gives every pixel byte after the header: here the piece and the three
    // zero pixel bytes that fill its last row (not the row padding).
    const TBitmapPayload beyond = ExtractBitmapPayload(PiecePicture("abc", 1000, 2));
    ASSERT_TRUE(beyond.ok);
    // The size is given because the literal holds zero bytes, at the first of which a plain
    // conversion would stop.
    EXPECT_EQ(beyond.piece, QByteArray("abc\0\0\0", 6));

    QByteArray cut = PiecePicture(piece, piece.size());
    cut.chop(4);
    QByteArray eightBit = PiecePicture(piece, piece.size());
    // Byte 28 is the low byte of the bits per pixel, so the header now announces 8 instead of 24.
    eightBit[28] = 8;
    // In turn: pixel data shorter than the header promises, a wrong depth, a file of two bytes,
    // bytes without the BM signature, and a picture one pixel wide, whose rows of 3 bytes are
    // shorter than the six-byte prefix.
    for (const QByteArray& bad :
         {cut, eightBit, QByteArray("BM"), QByteArray(100, 'x'), Bitmap(1, 4, "abcdefghijkl")}) {
        EXPECT_FALSE(ExtractBitmapPayload(bad).ok);
    }
}

TEST(AlbumPageTest, SignAndPictureOrder)
{
    EXPECT_EQ(AlbumSign(QStringLiteral("x picSign: 'S1' y")), QStringLiteral("S1"));
    EXPECT_EQ(AlbumSign(QStringLiteral("no sign")), QString());
    // Writes one entry as the detail answer has it. In the first check below the sources of b, A
    // and B are 2, 1 and 3; sorted they stand as A, b, B, and B takes the source of b, which gives
    // 1, 2, 2. The escaped slashes of the first source have to be undone.
    const auto entry = [](const char* name, const char* source) {
        return QStringLiteral(R"({"picture_name":"%1","img_src_ac":"%2"},)")
            .arg(QLatin1StringView(name), QLatin1StringView(source));
    };
    // Sorted by name ignoring case; a duplicate name maps to the first picture of that name.
    EXPECT_EQ(AlbumPictureSources(entry("b", "http:\\/\\/h\\/2") + entry("A", "http://h/1") + entry("B", "http://h/3")),
              (QStringList{QStringLiteral("http://h/1"), QStringLiteral("http://h/2"), QStringLiteral("http://h/2")}));
    // More names than sources: no pictures.
    EXPECT_FALSE(AlbumPictureSources(entry("a", "http://h/1") + QStringLiteral(R"({"picture_name":"b"})")));
    // An empty answer is an empty list, unlike the mismatch above, which gives no list at all.
    EXPECT_EQ(AlbumPictureSources(QString()), QStringList());
}

class AlbumToolTest : public UpdateFixture
{
protected:
    // Publishes an album page with the sign and a detail answer listing the pictures under their names.
    void PublishAlbum(const QList<std::pair<QString, QByteArray>>& pictures, bool withSign = true)
    {
        nginx_.WriteFile("pages/album.html", withSign ? "var a = { picSign: 'SIGN7', };" : "var a = {};");
        QString detail;
        for (int i = 0; i < pictures.size(); ++i) {
            // Files are numbered by their place in the list and not by name, so the server's
            // numbering gives no hint of the right order.
            const std::string path = "pictures/" + std::to_string(i) + ".bmp";
            nginx_.WriteFile(path, pictures.at(i).second);
            QString source = nginx_.Url(QString::fromStdString("/" + path));
            source.replace(u'/', QStringLiteral("\\/"));
            detail += QStringLiteral(R"({"picture_name":"%1","img_src_ac":"%2"},)").arg(pictures.at(i).first, source);
        }
        // The last part of the path has to equal the picSign on the page, since the sign is what
        // leads to this answer.
        nginx_.WriteFile("album/picture/detail/SIGN7", detail.toUtf8());
    }

    // The bytes of every file in the update manager's staging folder.
    qint64 StagedBytes() const
    {
        qint64 bytes = 0;
        QDirIterator files(Base(QStringLiteral(".update-staging")), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            bytes += QFileInfo(files.next()).size();
        }
        return bytes;
    }
};

TEST_F(AlbumToolTest, PiecesOfTheAlbumAreJoinedInNameOrderAndCountTwiceOnTheOverallBar)
{
    const QByteArray file = "the first piece|the second piece|the third";
    // The file is cut at 16 and 33 into pieces of 16, 17 and 9 bytes. Each picture has another
    // width, and the second is stored top-down, so each needs its own row arithmetic.
    const QByteArray first = PiecePicture(file.left(16), 16);
    const QByteArray second = PiecePicture(file.mid(16, 17), 17, 4, true);
    const QByteArray third = PiecePicture(file.mid(33), 9, 3);
    // Listed out of order and with one capital letter: only sorting that ignores case joins the
    // pieces correctly.
    PublishAlbum(
        {{QStringLiteral("part2"), second}, {QStringLiteral("Part1"), first}, {QStringLiteral("part3"), third}});
    TServerInfo info;
    TUpdateItem& item = *info.UpdateItems.Add();
    item.Url = nginx_.Url(QStringLiteral("/pages/album.html"));
    item.FileName = QStringLiteral("album.dat");
    item.DownKind = TupDownKind::dkAlbum;
    // The checksum is that of the joined file, not of a picture.
    item.Code = Md5Of(file);
    TUpdateManager manager(info);
    manager.BaseDir = Base();
    manager.Limits = limits_;
    manager.Services = {nginx_.Url(QStringLiteral("/share")), nginx_.Url(QStringLiteral("/album"))};
    QStringList events;
    // The pictures wait in files of the staging folder, not in memory.
    QList<qint64> staged;
    manager.OnItemBegin = [&](TUpdateManager&) { events << QStringLiteral("item begin"); };
    manager.OnItemEnd = [&](TUpdateManager&) { events << QStringLiteral("item end"); };
    manager.OnDownloadBegin = [&](const TUpdateItem&, qint64 count) {
        events << QStringLiteral("begin %1").arg(count);
    };
    manager.OnDownloadEnd = [&](const TUpdateItem&, qint64 count) { events << QStringLiteral("end %1").arg(count); };
    // The callback receives the total first; the event text puts the finished count in front.
    manager.OnProgress = [&](const TUpdateItem&, qint64 total, qint64 done) {
        events << QStringLiteral("%1/%2").arg(done).arg(total);
        staged << StagedBytes();
    };
    manager.Run(TutDownType::dtSystem);
    EXPECT_EQ(ReadAll(Base(QStringLiteral("album.dat"))), file);
    // Progress counts pictures, one step for each, and the begin and end events carry the same
    // count of 3.
    EXPECT_EQ(events, (QStringList{QStringLiteral("item begin"), QStringLiteral("begin 3"), QStringLiteral("1/3"),
                                   QStringLiteral("2/3"), QStringLiteral("3/3"), QStringLiteral("end 3"),
                                   QStringLiteral("item end")}));
    // The sums are of whole picture files and not of the pieces in them, and their order shows
    // that the pictures are fetched in name order.
    EXPECT_EQ(staged,
              (QList<qint64>{first.size(), first.size() + second.size(), first.size() + second.size() + third.size()}));
    EXPECT_EQ(StagedBytes(), 0);
}

TEST_F(AlbumToolTest, PicturesThatTogetherPassTheFileLimitEndTheEntry)
{
    const QByteArray picture = PiecePicture(QByteArray(300, 'p'), 300, 10);
    PublishAlbum({{QStringLiteral("a"), picture}, {QStringLiteral("b"), picture}, {QStringLiteral("c"), picture}});
    TServerInfo info;
    TUpdateItem& item = *info.UpdateItems.Add();
    item.Url = nginx_.Url(QStringLiteral("/pages/album.html"));
    item.FileName = QStringLiteral("album.dat");
    item.DownKind = TupDownKind::dkAlbum;
    TUpdateManager manager(info);
    manager.BaseDir = Base();
    manager.Limits = limits_;
    // Each picture is far below the picture limit; the third one passes the limit of the whole.
    manager.Limits.maxFileBytes = 2 * picture.size() + 10;
    manager.Services = {nginx_.Url(QStringLiteral("/share")), nginx_.Url(QStringLiteral("/album"))};
    LogCapture log;
    manager.Run(TutDownType::dtSystem);

    // The two pictures already fetched must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("album.dat"))));
    EXPECT_TRUE(log.HasContaining("/pictures/2.bmp: the answer is larger than 10 bytes"));
}

TEST_F(AlbumToolTest, AnAlbumWithoutPicturesInstallsNothing)
{
    for (const bool withSign : {false, true}) {
        SCOPED_TRACE(withSign ? "detail with more names than sources" : "page without sign");
        PublishAlbum({{QStringLiteral("a"), PiecePicture("piece", 5)}}, withSign);
        if (withSign) {
            // Replaces the detail answer that PublishAlbum has just written, so it has to come
            // after that call.
            nginx_.WriteFile("album/picture/detail/SIGN7",
                             R"({"picture_name":"a","img_src_ac":"x"},{"picture_name":"b"})");
        }
        // Both rounds share the fixture's list; without this, the second could be satisfied by the
        // last status of the first.
        statuses_.clear();
        TUpdateItem& item =
            NewItem(nginx_.Url(QStringLiteral("/pages/album.html")), QStringLiteral("album.dat"), TupDownKind::dkAlbum);
        std::unique_ptr<TUpdateTool> tool = MakeTool(item);
        tool->Execute();
        // Having no pictures is a normal end: nothing counts as downloaded, yet the finished
        // status is still reported.
        EXPECT_FALSE(tool->Downloaded);
        EXPECT_EQ(statuses_.last(), QStringLiteral("更新完成：album.dat"));
        EXPECT_FALSE(QFile::exists(Base(QStringLiteral("album.dat"))));
    }
}

TEST_F(AlbumToolTest, AMissingPictureEndsTheEntryWithAnError)
{
    PublishAlbum({{QStringLiteral("a"), PiecePicture("piece", 5)}});
    // The detail answer still lists the picture, so the tool finds its address and fails only when
    // fetching it.
    nginx_.RemoveFile("pictures/0.bmp");
    TUpdateItem& item =
        NewItem(nginx_.Url(QStringLiteral("/pages/album.html")), QStringLiteral("album.dat"), TupDownKind::dkAlbum);
    // Run directly, the tool lets the error reach its caller.
    EXPECT_THROW(MakeTool(item)->Execute(), TUpdateError);
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("album.dat"))));
}

// Under the operator's key the joined album file is the download the entry's Sha256 pins.
TEST_F(AlbumToolTest, UnderTheOperatorsKeyTheJoinedFileMustHaveTheEntrysSha256)
{
    const QByteArray file = "the whole file of the album";
    PublishAlbum({{QStringLiteral("a"), PiecePicture(file, file.size())}});
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    for (const QString& named : {QString(64, u'0'), sha256}) {
        SCOPED_TRACE(named.toStdString());
        TServerInfo info;
        TUpdateItem& item = *info.UpdateItems.Add();
        item.Url = nginx_.Url(QStringLiteral("/pages/album.html"));
        item.FileName = QStringLiteral("album.dat");
        item.DownKind = TupDownKind::dkAlbum;
        item.Code = Md5Of(file);
        item.Sha256 = named;
        TUpdateManager manager(info);
        manager.BaseDir = Base();
        manager.Limits = limits_;
        manager.Services = {nginx_.Url(QStringLiteral("/share")), nginx_.Url(QStringLiteral("/album"))};
        manager.RequireSha256 = true;
        QStringList statuses;
        manager.OnStatus = [&](const TUpdateItem&, const QString& text) { statuses << text; };
        manager.Run(TutDownType::dtSystem);
        const bool matches = named == sha256;
        EXPECT_EQ(QFile::exists(Base(QStringLiteral("album.dat"))), matches);
        EXPECT_EQ(statuses.last(),
                  matches ? QStringLiteral("更新完成：album.dat") : QStringLiteral("文件校验不符，未安装：album.dat"));
        EXPECT_EQ(manager.Refusals,
                  matches ? QStringList() : QStringList{QStringLiteral("文件校验不符，未安装：album.dat")});
    }
}

} // namespace
