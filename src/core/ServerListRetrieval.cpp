/*
 * Gets the server directory in two stages and shows it. CheckServerInfo asks up to three addresses
 * in turn for the mod information, a failure moving through ModListFailed to the next index; a
 * document that loads names the address of the server list, which DownLoadSrvList fetches on a
 * worker thread. The worker sends its results back as queued calls, so the model, the statuses and
 * cancelled_ are touched on this object's thread alone. checkDone_ and call_ together mark a check
 * as running.
 */
#include "core/ServerListRetrieval.h"

#include "core/ServerDirectoryHost.h"
#include "core/StatusLine.h"
#include "directory/ServerInfo.h"
#include "net/BodyText.h"
#include "net/DateTimeText.h"
#include "net/HttpCall.h"
#include "net/NetworkManager.h"
#include "net/QtDebugLog.h"
#include "net/SignedDocumentCall.h"

#include <QThread>

#include <atomic>
#include <utility>

namespace {

const QByteArray kModListUserAgent =
    QByteArrayLiteral("Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0");
const QString kLocalAddress = QStringLiteral("local");
const QString kLocalGroup = QStringLiteral("本地测试");
constexpr int kLocalPort = 7000;

// "<date time> <text>": the log lines of the retrieval steps.
void LogStep(const QString& text)
{
    DebugLogText(DateTimeText() + u' ' + text);
}

void LogDownloadFailure(const QString& reason)
{
    DebugLogText(QStringLiteral("%1, 原因:%2").arg(QStringLiteral("下载服务器列表信息失败"), reason));
}

} // namespace

TServerListRetrieval::TServerListRetrieval(IServerDirectoryHost& host, IStatusSink& status, AddressSource addresses,
                                           QObject* parent)
    : QObject(parent), host_(host), status_(status), addresses_(std::move(addresses))
{}

TServerListRetrieval::~TServerListRetrieval()
{
    cancelled_ = true;
    delete call_;
    // A worker posts its results to this object; it must be gone before this object is.
    for (const QPointer<QThread>& worker : workers_) {
        // All workers are asked to stop before the first wait, so they wind down side by side and
        // not one after another.
        if (worker) {
            worker->requestInterruption();
        }
    }
    for (const QPointer<QThread>& worker : workers_) {
        if (worker) {
            worker->wait();
        }
    }
}

bool TServerListRetrieval::DownloadRunning() const
{
    // An entry turns null once its finished thread has been deleted. False does not mean that the
    // list is shown: the worker's last queued call may still be waiting.
    for (const QPointer<QThread>& worker : workers_) {
        if (worker && !worker->isFinished()) {
            return true;
        }
    }
    return false;
}

void TServerListRetrieval::Cancel()
{
    cancelled_ = true;
    // Dropped without being called. With call_ cleared too, Checking() is false at once and a new
    // check may start.
    checkDone_ = nullptr;
    if (call_ != nullptr) {
        call_->deleteLater();
        call_ = nullptr;
    }
    for (const QPointer<QThread>& worker : workers_) {
        if (worker) {
            worker->requestInterruption();
        }
    }
}

bool TServerListRetrieval::CheckServerInfo(std::function<void(bool loaded)> done)
{
    if (Checking()) {
        DebugLogText(QStringLiteral("CheckServerInfo is already running"));
        return false;
    }
    cancelled_ = false;
    checkDone_ = std::move(done);
    LogStep(QStringLiteral("开始获取 Mod 列表"));
    DebugLogText(QStringLiteral("CheckServerInfo 3"));
    // One copy serves the whole check, so all three attempts use addresses read at the same
    // moment. Without an address source the empty addresses lead to the local test servers.
    checked_ = addresses_ ? addresses_() : ServerListAddresses{};
    DebugLogText(QStringLiteral("CheckServerInfo 5"));
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL(") + checked_.main + u')');
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL2(") + checked_.backup1 + u')');
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL3(") + checked_.backup2 + u')');

    if (checked_.main.isEmpty() || checked_.main == kLocalAddress) {
        LoadLocalTestServers();
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Taken out before it is called: done may start another check from inside, and a
                // Cancel before this queued call runs leaves nothing to call.
                if (auto finish = std::exchange(checkDone_, nullptr)) {
                    finish(true);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    RequestModList(0);
    return true;
}

void TServerListRetrieval::LoadLocalTestServers()
{
    DebugLogText(QStringLiteral("CheckServerInfo 7"));
    TServerInfo& info = host_.ServerInfo();
    info.SetResFolder(QStringLiteral("VrennResource\\"));
    const char* const hosts[] = {"127.0.0.1", "192.168.0.1", "192.168.1.1"};
    for (const char* host : hosts) {
        TServerItem* item = info.ServerList.Add();
        item->GroupName = kLocalGroup;
        item->Host = QString::fromLatin1(host);
        item->DisplayName = QStringLiteral("%1(%2:%3)").arg(kLocalGroup, item->Host).arg(kLocalPort);
        item->Port = kLocalPort;
        item->ImageIndex = 1;
    }
    host_.LoadSetting();
    host_.FillServerTree();
}

void TServerListRetrieval::RequestModList(int index)
{
    // index runs from 0 to 2. The main address is never empty here, because CheckServerInfo has
    // already turned that case into the local servers.
    const QString address = index == 0 ? checked_.main : index == 1 ? checked_.backup1 : checked_.backup2;
    if (address.isEmpty()) {
        // An empty backup fails at once, but still from the event loop: the check never ends inside itself.
        QMetaObject::invokeMethod(
            this, [this, index] { ModListFailed(index); }, Qt::QueuedConnection);
        return;
    }
    LogStep(QStringLiteral("请求 Mod 列表"));
    HttpRequest request;
    request.url = address;
    request.userAgent = kModListUserAgent;
    request.noCache = true;
    request.transferTimeout = transferTimeout_;
    request.maxBytes = maxResponseBytes_;
    ++requestCount_;
    call_ = new TSignedDocumentCall(ThreadNetworkManager(), request, trust_, this);
    connect(call_, &TNetTask::Finished, this, [this, index] { ModListAnswered(index); });
    call_->Start();
}

void TServerListRetrieval::ModListAnswered(int index)
{
    // call_ is emptied first because ModListFailed may put the next address's call there. It is
    // already null when Cancel has taken the call away.
    TSignedDocumentCall* call = std::exchange(call_, nullptr);
    if (call == nullptr || cancelled_) {
        return;
    }
    // The call is still sending Finished, and response may refer into it; deleteLater keeps it
    // alive until control is back in the event loop.
    call->deleteLater();
    const HttpResult& response = call->Result();
    const QString address = call->Request().url;
    if (!response.ok) {
        DebugLogText(QStringLiteral("RequestModList ") + address + QStringLiteral(" 失败: ") + response.error);
        // The refusal shows before the next address is tried, as an unreachable address's status does.
        if (call->Refusal() != TrustRefusal::None) {
            status_.Print(TStatusLevel::Error, call->RefusalStatus());
        }
        ModListFailed(index);
        return;
    }
    if (!LoadModList(address, response.body)) {
        ModListFailed(index);
        return;
    }
    FinishCheck();
}

bool TServerListRetrieval::LoadModList(const QString& address, const QByteArray& body)
{
    LogStep(QStringLiteral("处理 Mod 列表"));
    TServerInfo& info = host_.ServerInfo();
    info.Clear();
    const DocumentResult loaded = info.LoadModInfoBytes(body);
    if (!loaded.Loaded()) {
        // Also an empty answer or one that is no JSON object: the next address may serve a good one.
        DebugLogText(QStringLiteral("RequestModList ") + address + QStringLiteral(" 失败: ") + loaded.error);
        return false;
    }
    // A document that loads but names no server list still returns true: no backup is tried, and
    // FinishCheck reports done(false).
    const QString srvlist = info.Modinfo.srvlist();
    LogStep(QStringLiteral("ModeInfo.ServerList: ") + srvlist);
    if (!srvlist.isEmpty()) {
        LogStep(QStringLiteral("准备下载 Server 列表"));
        DownLoadSrvList(srvlist);
    } else {
        DebugLogText(QStringLiteral("ModeInfo.ServerList: 无效"));
    }
    LogStep(QStringLiteral("读取 Mod 列表"));
    return true;
}

void TServerListRetrieval::ModListFailed(int index)
{
    if (cancelled_) {
        return;
    }
    static const char16_t* const kFallbackStatuses[] = {
        u"获取主服务器列表信息失败,正在尝试获取1号备用列表",
        u"获取1号备用服务器列表信息失败,正在尝试获取2号备用列表",
        u"无法获取服务器列表...",
    };
    // The status belongs to the index that failed. With only backup1 empty and the others
    // unreachable, main fails and prints the first status, index 1 fails without a request and
    // prints the second, and index 2 prints the third and ends the check after two requests.
    status_.Print(TStatusLevel::Normal, QString::fromUtf16(kFallbackStatuses[index]));
    if (index < 2) {
        RequestModList(index + 1);
        return;
    }
    FinishCheck();
}

void TServerListRetrieval::FinishCheck()
{
    std::function<void(bool)> finish = std::exchange(checkDone_, nullptr);
    const QString srvlist = host_.ServerInfo().Modinfo.srvlist();
    // True means that a server list address is known; the download it started may still be running
    // or fail later, which ServerListDone tells.
    const bool loaded = !srvlist.isEmpty();
    if (!loaded) {
        status_.Print(TStatusLevel::Error, QStringLiteral("获取登陆器列表失败..."));
    } else {
        DebugLogText(QStringLiteral("登陆器列表 ") + srvlist);
        status_.Print(TStatusLevel::Normal, QStringLiteral("更新登陆器列表完成..."));
    }
    if (finish) {
        finish(loaded);
    }
}

void TServerListRetrieval::DownLoadSrvList(const QString& address)
{
    DebugLogText(QStringLiteral("DownLoadSrvList ") + address);
    if (address.isEmpty()) {
        return;
    }
    HttpRequest request;
    request.url = address;
    request.transferTimeout = transferTimeout_;
    request.maxBytes = maxResponseBytes_;
    ++requestCount_;

    // The worker touches neither the model nor the window: what it has to say is queued to this
    // object, on the window's thread, in order. This object waits for it before it goes.
    QThread* worker = QThread::create([this, request, trust = trust_]() mutable {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Read when the queued call runs, not when the worker queued it, so a Cancel in
                // between still silences the status and the plain bool needs no lock.
                if (!cancelled_) {
                    status_.Print(TStatusLevel::Normal, QStringLiteral("开始请求服务器列表信息"));
                }
            },
            Qt::QueuedConnection);
        LogStep(QStringLiteral("请求 Server 列表"));
        QThread* self = QThread::currentThread();
        request.cancelled = [self] { return self->isInterruptionRequested(); };
        TrustRefusal refusal = TrustRefusal::None;
        const HttpResult response = FetchSignedDocument(ThreadNetworkManager(), request, trust, &refusal);
        if (!response.ok) {
            LogDownloadFailure(response.error);
            // Captured as a copy for the window's thread. The status is printed in the same queued
            // call as the signal, so receivers of ServerListDone(false) find it already shown.
            const QString refused = QString::fromStdString(RefusalStatus(refusal));
            QMetaObject::invokeMethod(
                this,
                [this, refused] {
                    if (!refused.isEmpty() && !cancelled_) {
                        status_.Print(TStatusLevel::Error, refused);
                    }
                    emit ServerListDone(false);
                },
                Qt::QueuedConnection);
            return;
        }
        const QString text = NormalizeLineBreaks(BodyToText(response.body, response.contentType));
        LogStep(QStringLiteral("读取 Server 列表"));
        QMetaObject::invokeMethod(
            this, [this, text] { LoadDownloadedServerList(text); }, Qt::QueuedConnection);
    });
    // The thread object belongs to the thread that created it and is deleted there by the event
    // loop; its QPointer in workers_ then turns null, and the next download drops it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    workers_.removeIf([](const QPointer<QThread>& w) { return w.isNull(); });
    workers_.append(worker);
    worker->start();
}

void TServerListRetrieval::LoadDownloadedServerList(const QString& text)
{
    if (cancelled_) {
        return;
    }
    LogStep(QStringLiteral("载入服务器信息-字符串"));
    TServerInfo& info = host_.ServerInfo();
    const DocumentResult loaded = info.LoadServerListFromString(text);
    // Only Incomplete counts as a failure here, unlike in LoadModList, which asks Loaded(); a list
    // with another status is applied and shown.
    if (loaded.status == DocumentStatus::Incomplete) {
        LogDownloadFailure(loaded.error);
        emit ServerListDone(false);
        return;
    }
    // The order matters: the list's display defaults go in first, the player's settings are loaded
    // over them, and the tree is filled once both are settled.
    ApplyDisplayDefaults(info, host_.DisplayOptions());
    host_.LoadSetting();
    host_.FillServerTree();
    status_.Print(TStatusLevel::Normal, QStringLiteral("服务器列表信息获取完毕"));
    emit ServerListDone(true);
}
