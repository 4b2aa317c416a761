// The processing side of TDownLoaderManager: a cycle on its own thread whenever there is work or a timer
// is due.
#include "game/DownLoaderManager.h"
#include "game/MiniClientLog.h"
#include "game/MiniResDescription.h"
#include "game/WIL.h"
#include "net/HttpCall.h"
#include "net/NetworkManager.h"
#include "net/SignedDocumentCall.h"

#include <exception>

namespace {

constexpr std::uint32_t kReRequestAfterMs = 20000;
constexpr std::uint32_t kUnlockWaitAfterMs = 500;

// A queued name is cut to what a record holds.
QString Cut(const QString& name)
{
    return name.left(minirecord::kNameCapacity);
}

} // namespace

void TDownLoaderManager::RunCycle()
{
    try {
        // A description that cannot be had must not end the launcher: it is tried again later.
        if (!descriptionLoaded_ && !descriptionAddress_.isEmpty()) {
            EnsureDescription();
        }
        // The description comes before the first tick, so its download is not part of the times.
        // The order of the steps lets a request go through in one cycle: ProcessIncoming queues
        // the download and DispatchDownloads can give it to a worker right after.
        const std::uint32_t t0 = options_.tick();
        ProcessIncoming();
        const std::uint32_t t1 = options_.tick();
        DispatchDownloads();
        const std::uint32_t t2 = options_.tick();
        ProcessUnlockList();
        const std::uint32_t t3 = options_.tick();
        ExpireRecent();
        const std::uint32_t t4 = options_.tick();
        // The times are replaced as a set, so the parts belong to the slowest cycle and are not
        // maxima of their own. Ticks of 100, 103, 104, 104 and 106 store 6 in all, made up of 3,
        // 1, 0 and 2.
        if (t4 - t0 > cycleTimes_.OneLoopMaxTime) {
            cycleTimes_ = {t4 - t0, t1 - t0, t2 - t1, t3 - t2, t4 - t3};
        }
    } catch (const std::exception& error) {
        // The rest of the cycle is abandoned; the next one starts after the pause.
        WriteMiniLog(QStringLiteral("微端处理循环出错 : ") + QString::fromStdString(error.what()));
    }
    FlushMiniLog();
}

void TDownLoaderManager::EnsureDescription()
{
    const std::uint32_t now = options_.tick();
    if (descriptionAttempted_ && now - lastDescriptionAttempt_ < options_.descriptionRetryMs) {
        return;
    }
    descriptionAttempted_ = true;
    lastDescriptionAttempt_ = now;
    HttpRequest request;
    request.url = descriptionAddress_.toString(QUrl::FullyEncoded);
    request.transferTimeout = options_.transferTimeout;
    request.maxBytes = static_cast<qint64>(miniresformat::kMaxDocumentBytes);
    request.noCache = true;
    request.cancelled = [this] { return stopProcessing_.load(); };
    const HttpResult fetched = FetchSignedDocument(ThreadNetworkManager(), request, options_.trust);
    if (!fetched.ok) {
        WriteMiniLog(QStringLiteral("微端资源描述下载失败 : ") + request.url + QStringLiteral(" : ") + fetched.error);
        ReportDescriptionFailure();
        return;
    }
    if (!LoadDescription(fetched.body)) {
        ReportDescriptionFailure();
    }
}

void TDownLoaderManager::ReportDescriptionFailure() const
{
    if (options_.descriptionFailed) {
        options_.descriptionFailed();
    }
}

bool TDownLoaderManager::LoadDescription(const QByteArray& document)
{
    TMiniResDescriptionResult parsed = ParseMiniResDescription(document);
    // A document that cannot be read changes nothing: the package held before stays in use.
    if (!parsed.package) {
        WriteMiniLog(QStringLiteral("微端资源描述无效 : ") + parsed.error);
        return false;
    }
    package_ = std::move(parsed.package);
    descriptionLoaded_ = true;
    // Has to follow the assignment, as the registry points into the package now in place.
    TWMImageLibManager::Instance().FillPartInfos(*package_);
    WriteMiniLog(QStringLiteral("微端资源描述已载入 : %1 个图片库, %2 个文件")
                     .arg(package_->ImageFiles.size())
                     .arg(package_->PlainFiles.size()));
    return true;
}

void TDownLoaderManager::ProcessIncoming()
{
    incoming_.Flush();
    for (int i = 0; i < incoming_.Count(); ++i) {
        std::unique_ptr<TMiniRequest> request(reinterpret_cast<TMiniRequest*>(incoming_.Get(i)));
        // The slot is emptied as soon as the request is owned here. If a handler throws, RunCycle
        // abandons the pass before the Clear below, and the next pass meets the zeros and skips
        // them instead of freeing the requests twice.
        incoming_.Put(i, 0);
        if (!request) {
            continue;
        }
        --waiting_;
        ++processed_;
        switch (request->Kind) {
        case rkImagePart:
            ProcessImagePart(request);
            break;
        case rkPlainFile:
            if (package_->HasPlainFile(request->Name)) {
                ProcessPlainFile(request, request->Name);
            }
            break;
        case rkSound:
            if (const std::uint8_t kind = package_->SoundKind(request->Name); kind != 0) {
                static const QString kExtensions[] = {QStringLiteral(".wav"), QStringLiteral(".mp3"),
                                                      QStringLiteral(".ogg")};
                // Kinds count from 1, so kind 2 gives ".mp3"; kind 0 is kept out above, as the
                // table has no entry for it. The extension comes from the description, whatever
                // the client asked for.
                request->Name = Cut(WithoutExtension(request->Name) + kExtensions[kind - 1]);
                ProcessPlainFile(request, request->Name);
            }
            break;
        case rkReloaded:
            ProcessReloaded(*request);
            break;
        default:
            break;
        }
    }
    incoming_.Clear();
}

void TDownLoaderManager::ProcessImagePart(std::unique_ptr<TMiniRequest>& request)
{
    const QString& name = request->Name;
    TImageFilePartInfo* info = package_->FindImageFile(name);
    if (info == nullptr) {
        WriteMiniLog(QStringLiteral("没有找到对应的微端版本信息放弃下载 :") + name);
        return;
    }
    const std::int32_t part = info->PartOf(request->ImageIndex);
    const TPartState state = info->StateOf(part);
    const std::uint32_t now = options_.tick();
    const auto tickPart = static_cast<std::uint16_t>(part);
    const bool downloadingLong = state == psDowing && now - info->TickOf(tickPart, now) > kReRequestAfterMs;
    if (state == psDowing && !downloadingLong) {
        WriteMiniLog(QStringLiteral("文件下载中请求放弃 : %1 , Part %2 ").arg(name, QString::number(part)));
    } else if (state == psEmpty || downloadingLong) {
        const QString expected = info->LibKind == 1 ? QStringLiteral(".WZL") : QStringLiteral(".DATA");
        if (ExtensionOf(name).toUpper() != expected) {
            WriteMiniLog(QStringLiteral("请求文件格式不匹配放弃下载 :") + name);
        } else if (part >= 0) {
            request->FileName = name;
            request->Part = part;
            request->Name = Cut(name + QString::number(part));
            info->SetState(part, psDowing);
            info->SetTick(tickPart, now);
            Queue(std::move(request), false);
        } else {
            WriteMiniLog(QStringLiteral("无法获取图片文件分割部分 : %1 , 序号: %2")
                             .arg(name, QString::number(request->ImageIndex)));
        }
    } else if (state == PsMerge) {
        WriteMiniLog(QStringLiteral("文件等待合并中请求放弃 : %1 , Part %2 ").arg(name, QString::number(part)));
    } else if (state == PsOk) {
        WriteMiniLog(QStringLiteral("文件已整合,通知刷新并放弃请求 : %1 , Part %2 ").arg(name, QString::number(part)));
        // The client that asked may have missed the notice: it is told again, with the file's name.
        Broadcast(kReloadNotice, name);
    }
}

void TDownLoaderManager::ProcessPlainFile(std::unique_ptr<TMiniRequest>& request, const QString& fileName)
{
    if (recent_.contains(fileName)) {
        WriteMiniLog(QStringLiteral("文件正在下载中放弃本次下载 :") + fileName);
        return;
    }
    recent_.insert(fileName, options_.tick());
    recentCount_ = static_cast<int>(recent_.size());
    request->FileName = fileName;
    request->Name = Cut(fileName + QStringLiteral(".z"));
    Queue(std::move(request), true);
}

void TDownLoaderManager::ProcessReloaded(const TMiniRequest& request)
{
    std::uint32_t bit = 0;
    {
        const std::lock_guard guard(sessions_.Lock);
        for (int i = 0; i < sessions_.Count(); ++i) {
            const auto* session = static_cast<const TClientSession*>(sessions_.Get(i));
            if (session->Id == request.Connection) {
                bit = session->ClientBit;
                break;
            }
        }
    }
    // The name is the client's: one multi-argument arg, so that a "%1" in it stays text.
    WriteMiniLog(QStringLiteral("客户端: %1 更新文件成功 : %2 ,ServerFlag : %3")
                     .arg(QString::number(bit), request.Name, QString::number(clientMask_.load())));
    const std::lock_guard guard(unlockList_.Lock);
    for (int i = 0; i < unlockList_.Count(); ++i) {
        auto* entry = static_cast<TUnlockEntry*>(unlockList_.Get(i));
        if (entry->Name.compare(request.Name, Qt::CaseInsensitive) == 0) {
            entry->RefreshedMask |= bit;
            break;
        }
    }
}

void TDownLoaderManager::Queue(std::unique_ptr<TMiniRequest> request, bool plainFile)
{
    // A priority request goes to the very front, ahead of earlier priority ones. Plain files join
    // the main list at once, while image parts stay pending until DispatchDownloads flushes the
    // queue, so the files of a pass are in the main list before its parts.
    if (request->Priority != 0) {
        downloadQueue_.Insert(0, request.release());
    } else if (plainFile) {
        downloadQueue_.Add(request.release());
    } else {
        downloadQueue_.AddPending(request.release());
    }
}

void TDownLoaderManager::DispatchDownloads()
{
    downloadQueue_.Flush();
    while (downloadQueue_.Count() > 0) {
        auto* request = reinterpret_cast<TMiniRequest*>(downloadQueue_.Get(0));
        TMiniDownloadWorker* idle = nullptr;
        // Priority requests may use any worker and try the last ones first; the others use only
        // the leading workers of kind 0. With 4 normal and 2 priority workers, ordinary requests
        // can occupy 4 at most.
        if (request->Priority != 0) {
            for (auto worker = workers_.rbegin(); worker != workers_.rend() && idle == nullptr; ++worker) {
                idle = (*worker)->Idle() ? worker->get() : nullptr;
            }
        } else {
            for (auto worker = workers_.begin(); worker != workers_.end() && (*worker)->Kind() == 0; ++worker) {
                if ((*worker)->Idle()) {
                    idle = worker->get();
                    break;
                }
            }
        }
        // Only the front request is considered, so one that finds no worker holds back those
        // behind it until a later cycle.
        if (idle == nullptr) {
            return;
        }
        // Removed before the hand-over, since the worker owns the request from then on and the
        // queue must not free it as well.
        downloadQueue_.Delete(0);
        idle->Resume(std::unique_ptr<TMiniRequest>(request));
    }
}

void TDownLoaderManager::ProcessUnlockList()
{
    const std::uint32_t now = options_.tick();
    std::unique_lock lock(unlockList_.Lock, std::defer_lock);
    if (now >= lastUnlockPass_ && now - lastUnlockPass_ > kUnlockWaitAfterMs) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    lastUnlockPass_ = now;
    const std::uint32_t mask = clientMask_;
    for (int i = unlockList_.Count() - 1; i >= 0; --i) {
        auto* entry = static_cast<TUnlockEntry*>(unlockList_.Get(i));
        if (entry->RefreshedMask == mask) {
            WriteMiniLog(QStringLiteral("文件:%1 所有客户端刷新完毕 进行解锁。").arg(entry->Name));
        } else if (now >= entry->Tick && now - entry->Tick > options_.unlockTimeoutMs) {
            WriteMiniLog(QStringLiteral("文件:%1 客户端刷新超时强制进行解锁。").arg(entry->Name));
        } else {
            continue;
        }
        unlockList_.Delete(i);
        delete entry;
    }
}

void TDownLoaderManager::ExpireRecent()
{
    const std::uint32_t now = options_.tick();
    if (now - lastExpiry_ <= options_.recentPruneEveryMs) {
        return;
    }
    lastExpiry_ = now;
    for (auto entry = recent_.begin(); entry != recent_.end();) {
        entry = now - entry.value() > options_.recentKeepMs ? recent_.erase(entry) : std::next(entry);
    }
    recentCount_ = static_cast<int>(recent_.size());
}

void TDownLoaderManager::WakeProcessing()
{
    {
        const std::lock_guard guard(wakeLock_);
        wakeRequested_ = true;
    }
    wakeUp_.notify_one();
}

void TDownLoaderManager::WaitForWork()
{
    const std::int64_t dueIn = NextDueInMs();
    std::unique_lock lock(wakeLock_);
    const auto woken = [this] { return wakeRequested_ || stopProcessing_; };
    if (dueIn < 0) {
        wakeUp_.wait(lock, woken);
    } else {
        wakeUp_.wait_for(lock, std::chrono::milliseconds(dueIn), woken);
    }
    wakeRequested_ = false;
}

std::int64_t TDownLoaderManager::NextDueInMs()
{
    const std::uint32_t now = options_.tick();
    std::int64_t dueIn = -1;
    // Ticks wrap around: the distance to a moment is taken as a signed 32-bit difference.
    const auto consider = [&](std::uint32_t moment) {
        const std::int64_t distance = std::max<std::int64_t>(1, static_cast<std::int32_t>(moment - now));
        dueIn = dueIn < 0 ? distance : std::min(dueIn, distance);
    };
    if (!descriptionLoaded_ && !descriptionAddress_.isEmpty() && descriptionAttempted_) {
        consider(lastDescriptionAttempt_ + options_.descriptionRetryMs);
    }
    if (!recent_.isEmpty()) {
        consider(lastExpiry_ + options_.recentPruneEveryMs + 1);
    }
    {
        const std::lock_guard guard(unlockList_.Lock);
        for (int i = 0; i < unlockList_.Count(); ++i) {
            consider(static_cast<const TUnlockEntry*>(unlockList_.Get(i))->Tick + options_.unlockTimeoutMs + 1);
        }
        if (unlockList_.Count() > 0) {
            // Released entries go at the next unlock pass, which takes the lock only after this pause.
            consider(lastUnlockPass_ + kUnlockWaitAfterMs + 1);
        }
    }
    return dueIn;
}
