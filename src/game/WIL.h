#pragma once

#include "game/MiniResFileInfo.h"

#include <QHash>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The common frame of the game's image libraries (an index file and a data file each, in the WIL, WZL or
// DATA layout) and the registry that ties a library opened in micro-client mode to its parts. Readers of
// the three layouts fill in the hooks; the frame decodes nothing itself.

// The per-image index records. Their fields are the readers' business; their sizes are fixed by the files.
struct TWMImageInfo
{
    std::uint8_t Bytes[12];
};
struct TWZLImageInfo
{
    std::uint8_t Bytes[16];
};
struct TDataImageInfo
{
    std::uint8_t Bytes[14];
};
static_assert(sizeof(TWMImageInfo) == 12, "SizeOf \"TWMImageInfo\" is inaccurate.");
static_assert(sizeof(TWZLImageInfo) == 16, "SizeOf \"TWZLImageInfo\" is inaccurate.");
static_assert(sizeof(TDataImageInfo) == 14, "SizeOf \"TDataImageInfo\" is inaccurate.14");

// The surface of one loaded image; what it holds is the reader's.
class TImageSurface
{
public:
    virtual ~TImageSurface() = default;
};

// A loaded image.
struct TDXImage
{
    std::int32_t Index = 0;
    std::unique_ptr<TImageSurface> Surface;
};

// Bytes held by loaded images, as the image libraries count them: 12 per loaded image record and 4 per
// image slot.
std::atomic<std::int64_t>& ImageMemoryBytes();

class TWMImages
{
public:
    TWMImages();
    // Finalize.
    virtual ~TWMImages();
    TWMImages(const TWMImages&) = delete;
    TWMImages& operator=(const TWMImages&) = delete;

    // Opening the library: throws std::runtime_error for an empty FileName ("FileName not assigned.."), a
    // missing file ("File not found:" + name) and, in micro-client mode, a library without a part
    // description ("通过微端建立还没有找到微端信息描述 :" + name). Nothing changes before the part lookup.
    virtual void Initialize();
    // Closing it: frees every loaded image and the slots (adjusting the byte counter) and the data stream.
    virtual void Finalize();

    // Gives the library room for its images (a reader does this once it knows the count).
    void SetImageCount(std::int32_t count);

    QString FileName;
    std::int32_t ImageCount = -1;
    std::uint32_t CreatedTick = 0;
    std::uint32_t UsedTick = 0;
    std::vector<std::unique_ptr<TDXImage>> Images;
    std::vector<std::int32_t> LoadedList;
    std::unique_ptr<QIODevice> DataStream;
    bool MiniMode = false;
    // The library's parts, when the resource description names it; not owned.
    TImageFilePartInfo* PartInfo = nullptr;
};

// The process-wide registry of image libraries. PartInfos maps upper-case library file names to their
// part descriptions.
class TWMImageLibManager
{
public:
    static TWMImageLibManager& Instance();

    // Every library of the package under its upper-case file name (both "/" and "\" forms).
    void FillPartInfos(TMiniResFilePackage& package);
    TImageFilePartInfo* PartInfoOf(const QString& fileName) const;

    QHash<QString, TImageFilePartInfo*> PartInfos;
};
