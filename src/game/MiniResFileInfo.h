#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// What the launcher knows about the resources a micro-client game client may ask for: the image libraries
// with their parts, and the plain files (sounds and other single files).

// Where a part of an image library stands. Written by the download workers and read by the processing
// thread at the same time, hence kept in atomics.
enum TPartState : std::uint8_t
{
    psEmpty = 0,  // not present
    psDowing = 1, // being downloaded
    PsMerge = 2,  // downloaded, being written into the library's data file
    PsOk = 3,     // in the data file
    psError = 4,  // also the answer for a part number out of range
};

// A part's bytes in the library's data file: [Start, End).
struct TPartStartEnd
{
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

// One image library (its data file, a ".WZL" or ".DATA" file).
class TImageFilePartInfo
{
public:
    // Sizes the state and tick arrays to the part count; every part starts empty.
    TImageFilePartInfo(QString fileName, std::uint8_t libKind, std::vector<TPartStartEnd> partRanges,
                       std::vector<QByteArray> partMd5, std::vector<std::int32_t> partOfImage,
                       std::vector<QByteArray> partSha256 = {});
    TImageFilePartInfo(const TImageFilePartInfo&) = delete;
    TImageFilePartInfo& operator=(const TImageFilePartInfo&) = delete;

    // The part holding image `imageIndex`; 0 for an index outside the table.
    std::int32_t PartOf(std::int32_t imageIndex) const;
    // psError for a part outside 0 .. PartCount - 1.
    TPartState StateOf(std::int32_t part) const;
    void SetState(std::int32_t part, TPartState state);
    // The part number counts modulo 65536, so a part of 65536 or more aliases a low part. Outside the
    // table: the tick given as `now`.
    std::uint32_t TickOf(std::uint16_t part, std::uint32_t now) const;
    void SetTick(std::uint16_t part, std::uint32_t tick);

    std::int32_t PartCount() const { return static_cast<std::int32_t>(PartRanges.size()); }
    std::int32_t ImageCount() const { return static_cast<std::int32_t>(PartOfImage.size()); }

    // The data file's name relative to the game folder, as the operator published it.
    const QString FileName;
    // 1: a WZL library (".WZL" data file); anything else a DATA library (".DATA").
    const std::uint8_t LibKind;
    const std::vector<TPartStartEnd> PartRanges;
    // Lower-case hexadecimal MD5 of every part.
    const std::vector<QByteArray> PartMd5;
    const std::vector<std::int32_t> PartOfImage;
    // Lower-case hexadecimal SHA-256 of every part, which a launcher with operator keys checks before a part
    // goes into the library; empty (or an empty entry) when the description names none.
    const std::vector<QByteArray> PartSha256;

private:
    std::unique_ptr<std::atomic<TPartState>[]> partStates_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> partTicks_;
};

// A single file served whole (a sound, a map, ...): published deflated as "<name>.z".
struct TPlainFileInfo
{
    // Relative to the game folder, as the operator published it.
    QString FileName;
    qint64 Size = 0;
    // Lower-case hexadecimal MD5 of the file itself (not of its ".z" form).
    QByteArray Md5;
    // Bytes of the ".z" form.
    qint64 PackedSize = 0;
    // Lower-case hexadecimal SHA-256 of the ".z" form, as it is downloaded (checked before it is inflated);
    // empty when the description names none.
    QByteArray PackedSha256;
};

// The resource description. Filled once before any request is served, read-only afterwards except for
// the part states and ticks.
class TMiniResFilePackage
{
public:
    TMiniResFilePackage() = default;
    TMiniResFilePackage(const TMiniResFilePackage&) = delete;
    TMiniResFilePackage& operator=(const TMiniResFilePackage&) = delete;

    // By the library's name with its extension removed, ASCII letter case ignored; nullptr when unknown.
    TImageFilePartInfo* FindImageFile(const QString& name) const;
    // NamePrefix removed from the name, letter case ignored.
    bool HasPlainFile(const QString& name) const;
    const TPlainFileInfo* FindPlainFile(const QString& name) const;
    // Which sound variant exists: the name's extension replaced by ".WAV" (1), ".MP3" (2), ".OGG" (3),
    // tried in that order; 0 for none.
    std::uint8_t SoundKind(const QString& name) const;

    void AddImageFile(std::unique_ptr<TImageFilePartInfo> info);
    void AddPlainFile(TPlainFileInfo info);
    bool Empty() const { return ImageFiles.empty() && PlainFiles.empty(); }

    // Removed from plain file names (every occurrence) before they are looked up.
    QString NamePrefix;
    // Keys: library names without extension, ASCII letters in upper case (miniresformat::LibraryKey).
    std::unordered_map<QString, std::unique_ptr<TImageFilePartInfo>> ImageFiles;
    // Keys: file names without NamePrefix, upper case.
    QHash<QString, TPlainFileInfo> PlainFiles;

private:
    QString PlainKey(const QString& name) const;
};

// The name without its extension (the text from the last "." after the last path delimiter on).
QString WithoutExtension(const QString& name);
// The extension with its dot ("" when none), as ExtractFileExt.
QString ExtensionOf(const QString& name);
