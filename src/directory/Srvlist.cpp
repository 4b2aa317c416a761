/*
 * Turns a JSON text into groups of servers, matching servers to groups by an integer tag.
 * InitServerLst clears the groups, reads the top-level texts, creates one group per "serverGroup"
 * element, and then reads the servers into a temporary list that is handed out to the groups at
 * the end. The steps build on each other: ReadServer needs srvRoot, and the hand-out needs the
 * groups to exist. A step that fails ends the parse with a status and a reason, and what was read
 * up to then stays in the model.
 */
#include "directory/Srvlist.h"

#include "directory/DirectoryLog.h"
#include "directory/JsonFields.h"
#include "net/QtDebugLog.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace {

// A server with this state gets into no group. The check reads the state as a number, while the
// record keeps it as text.
constexpr int kHiddenState = 5;

DocumentResult Incomplete(const QString& reason)
{
    DebugLogText(QStringLiteral("InitServerLst 无效: ") + reason);
    return {DocumentStatus::Incomplete, reason};
}

TServerItem_JSON ReadServer(const QJsonObject& object, const QString& srvRoot)
{
    TServerItem_JSON server;
    server.mainsrvid = JsonInteger(object, QLatin1StringView("mainsrvid"));
    server.tag = JsonInteger(object, QLatin1StringView("tag"));
    server.host = JsonText(object, QLatin1StringView("srvip"));
    if (server.host.isEmpty()) {
        // With mainsrvid 7 and srvRoot "root" the host becomes "s7-root", so mainsrvid has to be
        // read before this point.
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

// The pointer leads into the vector and is good only until a server is added or room is reserved,
// since either can move the records.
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

void TServerGroupItem::ReserveServers(int count)
{
    // reserve takes a total, so the servers already held are added: 3 held and a count of 5 ask
    // for room for 8. A negative count is taken as 0, because as size_t it would become a huge
    // number.
    servers_.reserve(servers_.size() + static_cast<size_t>(std::max(count, 0)));
}

// Groups are held through unique_ptr, so the pointer survives further AddGroup calls and ends with
// Clear.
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
    return InitServerLst(text.toUtf8());
}

DocumentResult TSrvlist::InitServerLst(const QByteArray& utf8)
{
    DebugLogText(QStringLiteral("InitServerLst Begin"));
    if (utf8.isEmpty()) {
        return {DocumentStatus::Empty, QStringLiteral("the server list is empty")};
    }
    // Comes after the empty check, so an empty text leaves the old groups in place, but a text
    // that is not JSON leaves none.
    Clear();

    QString notJson;
    const std::optional<QJsonObject> document = ParseJsonObject(utf8, notJson);
    if (!document) {
        DebugLogText(QStringLiteral("InitServerLst 无效: ") + notJson);
        return {DocumentStatus::NotJson, notJson};
    }
    const QJsonObject& root = *document;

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
        // An element that is not an object yields an empty object here and still makes a group.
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
    // is listed in both, one whose tag no group has is dropped. Reading every server once and bucketing
    // it by tag keeps this linear in the size of the document instead of groups x servers.
    std::vector<TServerItem_JSON> records;
    records.reserve(static_cast<size_t>(servers.size()));
    QHash<int, std::vector<size_t>> recordsByTag;
    for (const QJsonValue& element : servers) {
        const QJsonObject server = element.toObject();
        if (JsonInteger(server, QLatin1StringView("state")) == kHiddenState) {
            continue;
        }
        TServerItem_JSON record = ReadServer(server, srvRoot);
        // Stores the index the record is about to get, so this line must run before the push_back
        // below. With tags 1, 2, 1 the buckets become 1: {0, 2} and 2: {1}.
        recordsByTag[record.tag].push_back(records.size());
        records.push_back(std::move(record));
    }
    for (const auto& group : groups_) {
        const auto bucket = recordsByTag.constFind(group->tag);
        if (bucket == recordsByTag.constEnd()) {
            continue;
        }
        group->ReserveServers(static_cast<int>(bucket->size()));
        for (const size_t index : *bucket) {
            // Copied, not moved: another group with the same tag takes the same record again.
            group->AddServer(records[index]);
        }
    }

    DebugLogText(QStringLiteral("InitServerLst End"));
    return {DocumentStatus::Loaded, {}};
}
