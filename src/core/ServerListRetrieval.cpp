#include "core/ServerListRetrieval.h"

#include "core/DateTimeText.h"
#include "core/ServerDirectoryHost.h"
#include "directory/ServerInfo.h"
#include "net/BodyText.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"

#include <QNetworkAccessManager>
#include <QThread>

#include <atomic>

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

TServerListRetrieval::TServerListRetrieval(IServerDirectoryHost& host, AddressSource addresses, QObject* parent)
    : QObject(parent), host_(host), addresses_(std::move(addresses))
{}

TServerListRetrieval::~TServerListRetrieval()
{
    // A worker posts its results to this object; it must be gone before this object is.
    for (const QPointer<QThread>& worker : workers_) {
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
    for (const QPointer<QThread>& worker : workers_) {
        if (worker && !worker->isFinished()) {
            return true;
        }
    }
    return false;
}

bool TServerListRetrieval::CheckServerInfo()
{
    if (checking_) {
        // The mod information request waits in a local event loop; nothing may start a second one.
        DebugLogText(QStringLiteral("CheckServerInfo is already running"));
        return false;
    }
    checking_ = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{checking_};

    LogStep(QStringLiteral("开始获取 Mod 列表"));
    DebugLogText(QStringLiteral("CheckServerInfo 3"));
    const ServerListAddresses addresses = addresses_ ? addresses_() : ServerListAddresses{};
    DebugLogText(QStringLiteral("CheckServerInfo 5"));
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL(%1)").arg(addresses.main));
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL2(%1)").arg(addresses.backup1));
    DebugLogText(QStringLiteral("AExecutableStructure.ServerListURL3(%1)").arg(addresses.backup2));

    if (addresses.main.isEmpty() || addresses.main == kLocalAddress) {
        LoadLocalTestServers();
        return true;
    }

    if (!RequestModList(addresses.main)) {
        host_.PrintStatus(statuskind::kNormal, QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表"));
        if (!RequestModList(addresses.backup1)) {
            host_.PrintStatus(statuskind::kNormal,
                              QStringLiteral("获取1号备用服务器列表信息失败,正在尝试获取2号备用列表"));
            if (!RequestModList(addresses.backup2)) {
                host_.PrintStatus(statuskind::kNormal, QStringLiteral("无法获取服务器列表..."));
            }
        }
    }

    const QString srvlist = host_.ServerInfo().Modinfo.srvlist();
    if (srvlist.isEmpty()) {
        host_.PrintStatus(statuskind::kError, QStringLiteral("获取登陆器列表失败..."));
        return false;
    }
    DebugLogText(QStringLiteral("登陆器列表 ") + srvlist);
    host_.PrintStatus(statuskind::kNormal, QStringLiteral("更新登陆器列表完成..."));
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

bool TServerListRetrieval::RequestModList(const QString& address)
{
    if (address.isEmpty()) {
        return false;
    }
    if (requesting_) {
        DebugLogText(QStringLiteral("RequestModList is already running"));
        return false;
    }
    if (manager_ == nullptr) {
        manager_ = new QNetworkAccessManager(this);
    }

    LogStep(QStringLiteral("请求 Mod 列表"));
    HttpRequest request;
    request.url = address;
    request.userAgent = kModListUserAgent;
    request.noCache = true;
    request.transferTimeout = transferTimeout_;
    request.maxBytes = maxResponseBytes_;
    requesting_ = true;
    ++requestCount_;
    const HttpResult response = HttpFetch(*manager_, request);
    requesting_ = false;
    if (!response.ok) {
        DebugLogText(QStringLiteral("RequestModList %1 失败: %2").arg(address, response.error));
        return false;
    }

    LogStep(QStringLiteral("处理 Mod 列表"));
    TServerInfo& info = host_.ServerInfo();
    info.Clear();
    const DocumentResult loaded = info.LoadModInfo(AnsiBodyToText(response.body));
    if (!loaded.Loaded()) {
        // Also an empty answer or one that is no JSON object: the next address may serve a good one.
        DebugLogText(QStringLiteral("RequestModList %1 失败: %2").arg(address, loaded.error));
        return false;
    }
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
    QThread* worker = QThread::create([this, request]() mutable {
        QMetaObject::invokeMethod(
            this, [this] { host_.PrintStatus(statuskind::kNormal, QStringLiteral("开始请求服务器列表信息")); },
            Qt::QueuedConnection);
        LogStep(QStringLiteral("请求 Server 列表"));
        QThread* self = QThread::currentThread();
        request.cancelled = [self] { return self->isInterruptionRequested(); };
        // A manager belongs to the thread that made it: this one is the worker's own.
        QNetworkAccessManager manager;
        const HttpResult response = HttpFetch(manager, request);
        if (!response.ok) {
            LogDownloadFailure(response.error);
            QMetaObject::invokeMethod(
                this, [this] { emit ServerListDone(false); }, Qt::QueuedConnection);
            return;
        }
        const QString text = NormalizeLineBreaks(BodyToText(response.body, response.contentType));
        LogStep(QStringLiteral("读取 Server 列表"));
        QMetaObject::invokeMethod(
            this, [this, text] { LoadDownloadedServerList(text); }, Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    workers_.removeIf([](const QPointer<QThread>& w) { return w.isNull(); });
    workers_.append(worker);
    worker->start();
}

void TServerListRetrieval::LoadDownloadedServerList(const QString& text)
{
    LogStep(QStringLiteral("载入服务器信息-字符串"));
    TServerInfo& info = host_.ServerInfo();
    const DocumentResult loaded = info.LoadServerListFromString(text);
    if (loaded.status == DocumentStatus::Incomplete) {
        LogDownloadFailure(loaded.error);
        emit ServerListDone(false);
        return;
    }
    ApplyDisplayDefaults(info, host_.DisplayOptions());
    host_.LoadSetting();
    host_.FillServerTree();
    host_.PrintStatus(statuskind::kNormal, QStringLiteral("服务器列表信息获取完毕"));
    emit ServerListDone(true);
}
