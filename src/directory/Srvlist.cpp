#include "Srvlist.h"

#include "DirectoryLog.h"
#include "JsonFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr int kHiddenState = 5;

DocumentResult Incomplete(const QString& reason)
{
    LogLine(QStringLiteral("InitServerLst 无效: ") + reason);
    return {DocumentStatus::Incomplete, reason};
}

TServerItem_JSON ReadServer(const QJsonObject& object, const QString& srvRoot)
{
    TServerItem_JSON server;
    server.mainsrvid = JsonInteger(object, QLatin1StringView("mainsrvid"));
    server.tag = JsonInteger(object, QLatin1StringView("tag"));
    server.host = JsonText(object, QLatin1StringView("srvip"));
    if (server.host.isEmpty()) {
        server.host = QStringLiteral("s%1-").arg(server.mainsrvid) + srvRoot;
    }
    server.name_color = JsonText(object, QLatin1StringView("name_color"));
    server.srvid = JsonText(object, QLatin1StringView("srvid"));
    server.srvname = JsonText(object, QLatin1StringView("srvname"));
    server.port = JsonText(object, QLatin1StringView("port"));
    server.beta = JsonText(object, QLatin1StringView("beta"));
    server.state = JsonText(object, QLatin1StringView("state"));
    server.urlsuffix = JsonText(object, QLatin1StringView("urlsuffix"));
    return server;
}

} // namespace

const TServerItem_JSON* TServerGroupItem::Server(int index) const
{
    if (index < 0 || index >= ServerCount()) {
        return nullptr;
    }
    return &servers_[static_cast<size_t>(index)];
}

TServerItem_JSON& TServerGroupItem::AddServer(TServerItem_JSON server)
{
    return servers_.emplace_back(std::move(server));
}

TServerGroupItem* TSrvlist::Group(int index) const
{
    if (index < 0 || index >= GroupCount()) {
        return nullptr;
    }
    return groups_[static_cast<size_t>(index)].get();
}

TServerGroupItem& TSrvlist::AddGroup(QString name, int tag, int hide)
{
    return *groups_.emplace_back(std::make_unique<TServerGroupItem>(std::move(name), tag, hide));
}

DocumentResult TSrvlist::InitServerLst(const QString& text)
{
    LogLine(QStringLiteral("InitServerLst Begin"));
    if (text.isEmpty()) {
        return {DocumentStatus::Empty, QStringLiteral("the server list is empty")};
    }
    Clear();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? QStringLiteral("%1 at %2").arg(parseError.errorString()).arg(parseError.offset)
                                   : QStringLiteral("not a JSON object");
        LogLine(QStringLiteral("InitServerLst 无效: ") + reason);
        return {DocumentStatus::NotJson, reason};
    }
    const QJsonObject root = document.object();

    resURL = JsonText(root, QLatin1StringView("resURL"));
    sceneURL = JsonText(root, QLatin1StringView("sceneURL"));
    gmResURL = JsonText(root, QLatin1StringView("gmResURL"));
    resVer = JsonText(root, QLatin1StringView("resVer"));
    refer = JsonText(root, QLatin1StringView("refer"));
    srvRoot = JsonText(root, QLatin1StringView("srvRoot"));

    const QJsonValue serverGroup = root.value(QLatin1StringView("serverGroup"));
    if (!serverGroup.isArray()) {
        return Incomplete(QStringLiteral("the server list has no \"serverGroup\" array"));
    }
    for (const QJsonValue& element : serverGroup.toArray()) {
        const QJsonObject group = element.toObject();
        AddGroup(JsonText(group, QLatin1StringView("name")), JsonInteger(group, QLatin1StringView("tag")),
                 JsonInteger(group, QLatin1StringView("hide")));
    }

    const QJsonValue custom = root.value(QLatin1StringView("custom"));
    if (!custom.isObject()) {
        return Incomplete(QStringLiteral("the server list has no \"custom\" object"));
    }
    hideCopyright = JsonInteger(custom.toObject(), QLatin1StringView("hideCopyright"));

    const QJsonValue serverData = root.value(QLatin1StringView("serverData"));
    if (!serverData.isArray()) {
        return Incomplete(QStringLiteral("the server list has no \"serverData\" array"));
    }
    const QJsonArray servers = serverData.toArray();

    // Every group lists the servers of its tag in document order; a server whose tag two groups share
    // is listed in both, one whose tag no group has is dropped. Bucketing the servers by tag once keeps
    // this linear in the size of the document instead of groups x servers.
    QHash<int, QList<qsizetype>> serversByTag;
    for (qsizetype i = 0; i < servers.size(); ++i) {
        const QJsonObject server = servers.at(i).toObject();
        if (JsonInteger(server, QLatin1StringView("state")) == kHiddenState) {
            continue;
        }
        serversByTag[JsonInteger(server, QLatin1StringView("tag"))].append(i);
    }
    for (const auto& group : groups_) {
        const auto bucket = serversByTag.constFind(group->tag);
        if (bucket == serversByTag.constEnd()) {
            continue;
        }
        for (const qsizetype index : *bucket) {
            group->AddServer(ReadServer(servers.at(index).toObject(), srvRoot));
        }
    }

    LogLine(QStringLiteral("InitServerLst End"));
    return {DocumentStatus::Loaded, {}};
}
