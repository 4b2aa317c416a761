/*
 * Holds the parsed description in memory and answers lookups by the names that clients use. Image
 * libraries are found under the rules' library key, plain files under an upper-case name without
 * the package's prefix, and adding and finding go through the same key functions so that they
 * agree. Each library also carries an atomic state and tick per part, which threads can read and
 * set without a lock, while its ranges and digests are filled once by the constructor.
 */
#include "game/MiniResFileInfo.h"

#include "miniresformat/MiniResRules.h"

#include <utility>

// The state and tick arrays are sized from the member PartRanges, because the parameter has been
// moved from by then; PartRanges must therefore be declared before them.
TImageFilePartInfo::TImageFilePartInfo(QString fileName, std::uint8_t libKind, std::vector<TPartStartEnd> partRanges,
                                       std::vector<QByteArray> partMd5, std::vector<std::int32_t> partOfImage,
                                       std::vector<QByteArray> partSha256)
    : FileName(std::move(fileName)), LibKind(libKind), PartRanges(std::move(partRanges)), PartMd5(std::move(partMd5)),
      PartOfImage(std::move(partOfImage)), PartSha256(std::move(partSha256)),
      partStates_(std::make_unique<std::atomic<TPartState>[]>(PartRanges.size())),
      partTicks_(std::make_unique<std::atomic<std::uint32_t>[]>(PartRanges.size()))
{
    for (std::size_t i = 0; i < PartRanges.size(); ++i) {
        partStates_[i] = psEmpty;
        partTicks_[i] = 0;
    }
}

std::int32_t TImageFilePartInfo::PartOf(std::int32_t imageIndex) const
{
    // An image outside the table is given part 0, so the result alone does not show that the index
    // was unknown.
    if (imageIndex < 0 || imageIndex >= ImageCount()) {
        return 0;
    }
    return PartOfImage[static_cast<std::size_t>(imageIndex)];
}

TPartState TImageFilePartInfo::StateOf(std::int32_t part) const
{
    if (part < 0 || part >= PartCount()) {
        return psError;
    }
    return partStates_[static_cast<std::size_t>(part)];
}

void TImageFilePartInfo::SetState(std::int32_t part, TPartState state)
{
    if (part >= 0 && part < PartCount()) {
        partStates_[static_cast<std::size_t>(part)] = state;
    }
}

std::uint32_t TImageFilePartInfo::TickOf(std::uint16_t part, std::uint32_t now) const
{
    // For an unknown part the tick is the caller's own time, so the time elapsed since it comes
    // out as 0.
    if (part >= PartCount()) {
        return now;
    }
    return partTicks_[part];
}

void TImageFilePartInfo::SetTick(std::uint16_t part, std::uint32_t tick)
{
    if (part < PartCount()) {
        partTicks_[part] = tick;
    }
}

namespace {

// The description's rules decide which libraries are told apart, so the lookup uses their key.
QString LibraryKeyOf(const QString& name)
{
    return QString::fromStdString(miniresformat::LibraryKey(name.toStdString()));
}

} // namespace

TImageFilePartInfo* TMiniResFilePackage::FindImageFile(const QString& name) const
{
    const auto found = ImageFiles.find(LibraryKeyOf(name));
    return found == ImageFiles.end() ? nullptr : found->second.get();
}

QString TMiniResFilePackage::PlainKey(const QString& name) const
{
    QString key = name;
    if (!NamePrefix.isEmpty()) {
        // Removes every occurrence, matching case, before the upper-casing: with the prefix "my_",
        // "my_a.wav" gives "A.WAV" but "MY_a.wav" gives "MY_A.WAV".
        key.remove(NamePrefix);
    }
    return key.toUpper();
}

bool TMiniResFilePackage::HasPlainFile(const QString& name) const
{
    return PlainFiles.contains(PlainKey(name));
}

const TPlainFileInfo* TMiniResFilePackage::FindPlainFile(const QString& name) const
{
    const auto found = PlainFiles.constFind(PlainKey(name));
    // The pointer leads into PlainFiles, so it must not be kept across a later AddPlainFile.
    return found == PlainFiles.constEnd() ? nullptr : &found.value();
}

std::uint8_t TMiniResFilePackage::SoundKind(const QString& name) const
{
    // The extension asked for is ignored: a request for "a.wav" returns 3 when only "A.OGG" is
    // listed. If several are listed, the first in the order below wins.
    const QString stem = WithoutExtension(PlainKey(name));
    static const QString kExtensions[] = {QStringLiteral(".WAV"), QStringLiteral(".MP3"), QStringLiteral(".OGG")};
    for (std::uint8_t kind = 1; kind <= 3; ++kind) {
        if (PlainFiles.contains(stem + kExtensions[kind - 1])) {
            return kind;
        }
    }
    return 0;
}

void TMiniResFilePackage::AddImageFile(std::unique_ptr<TImageFilePartInfo> info)
{
    QString key = LibraryKeyOf(info->FileName);
    // A second library with the same key replaces the first and destroys it, along with its part
    // states.
    ImageFiles[std::move(key)] = std::move(info);
}

void TMiniResFilePackage::AddPlainFile(TPlainFileInfo info)
{
    PlainFiles.insert(PlainKey(info.FileName), std::move(info));
}

namespace {

// Where the extension starts, or -1: the last "." after the last path delimiter.
qsizetype ExtensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype delimiter = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // In "a.b/c" the dot at 1 lies before the delimiter at 3, so there is no extension. With
    // neither present both are -1, which also gives -1.
    return dot > delimiter ? dot : -1;
}

} // namespace

QString WithoutExtension(const QString& name)
{
    const qsizetype start = ExtensionStart(name);
    return start < 0 ? name : name.left(start);
}

QString ExtensionOf(const QString& name)
{
    const qsizetype start = ExtensionStart(name);
    // The dot belongs to the extension, so WithoutExtension and this together give back the whole
    // name: "a.tar.gz" splits into "a.tar" and ".gz".
    return start < 0 ? QString() : name.mid(start);
}
