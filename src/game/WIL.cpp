#include "game/WIL.h"

#include "game/DownLoaderManager.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::int64_t kImageRecordBytes = 12;
constexpr std::int64_t kImageSlotBytes = 4;

} // namespace

std::atomic<std::int64_t>& ImageMemoryBytes()
{
    static std::atomic<std::int64_t> bytes{0};
    return bytes;
}

TWMImages::TWMImages() : CreatedTick(SystemTick()), UsedTick(CreatedTick) {}

TWMImages::~TWMImages()
{
    Finalize();
}

void TWMImages::Initialize()
{
    if (FileName.isEmpty()) {
        throw std::runtime_error("FileName not assigned..");
    }
    if (!QFileInfo::exists(FileName)) {
        throw std::runtime_error((QStringLiteral("File not found:") + FileName).toStdString());
    }
    PartInfo = TWMImageLibManager::Instance().PartInfoOf(FileName);
    // Missing part information is an error only in MiniMode; otherwise PartInfo stays null.
    if (PartInfo == nullptr && MiniMode) {
        throw std::runtime_error((QStringLiteral("通过微端建立还没有找到微端信息描述 :") + FileName).toStdString());
    }
}

void TWMImages::SetImageCount(std::int32_t count)
{
    // Gives back the charge for the old slots before the new ones are counted.
    Finalize();
    ImageCount = count;
    Images.resize(static_cast<std::size_t>(std::max(count, 0)));
    ImageMemoryBytes() += kImageSlotBytes * std::max(count, 0);
}

void TWMImages::Finalize()
{
    LoadedList.clear();
    for (std::unique_ptr<TDXImage>& image : Images) {
        // Only an image with a surface lowers the count here; other records go with clear() below.
        if (image && image->Surface) {
            image.reset();
            ImageMemoryBytes() -= kImageRecordBytes;
        }
    }
    // Uses the size before clear(). A repeated call finds no slots and subtracts nothing.
    if (!Images.empty()) {
        ImageMemoryBytes() -= kImageSlotBytes * static_cast<std::int64_t>(Images.size());
    }
    Images.clear();
    Images.shrink_to_fit();
    DataStream.reset();
}

TWMImageLibManager& TWMImageLibManager::Instance()
{
    static TWMImageLibManager manager;
    return manager;
}

void TWMImageLibManager::FillPartInfos(TMiniResFilePackage& package)
{
    for (auto& [key, info] : package.ImageFiles) {
        QString name = info->FileName.toUpper();
        // Stored under both spellings, "DATA/ITEMS.WZL" and "DATA\ITEMS.WZL". replace() changes
        // `name` in place, so the "/" form must go in first. The pointers stay owned by the
        // package, which must outlive their use.
        PartInfos.insert(name, info.get());
        PartInfos.insert(name.replace(QLatin1Char('/'), QLatin1Char('\\')), info.get());
    }
}

TImageFilePartInfo* TWMImageLibManager::PartInfoOf(const QString& fileName) const
{
    return PartInfos.value(fileName.toUpper(), nullptr);
}
