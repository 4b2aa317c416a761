#include "directory/Srvlist.h"

#include "directory/DirectoryLog.h"
#include "directory/JsonFields.h"
#include "directory/ServerListFields.h"
#include "net/QtDebugLog.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <string_view>

namespace {

DocumentResult Incomplete(const QString& reason)
{
    DebugLogText(QStringLiteral("InitServerLst 无效: ") + reason);
    return {DocumentStatus::Incomplete, reason};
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
    Clear();

    // Lists of many thousands of servers are read in one pass without a document tree; the full parser
    // reads what the fast reader is not sure of, and says where a broken document breaks.
    std::optional<TServerListFields> fields =
        ScanServerList(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (!fields) {
        QString notJson;
        const std::optional<QJsonObject> document = ParseJsonObject(utf8, notJson);
        if (!document) {
            DebugLogText(QStringLiteral("InitServerLst 无效: ") + notJson);
            return {DocumentStatus::NotJson, notJson};
        }
        fields = ServerListFieldsOf(*document);
    }
    return Load(std::move(*fields));
}

DocumentResult TSrvlist::Load(TServerListFields fields)
{
    resURL = std::move(fields.resURL);
    sceneURL = std::move(fields.sceneURL);
    gmResURL = std::move(fields.gmResURL);
    resVer = std::move(fields.resVer);
    refer = std::move(fields.refer);
    srvRoot = std::move(fields.srvRoot);

    if (!fields.serverGroup) {
        return Incomplete(QStringLiteral("the server list has no \"serverGroup\" array"));
    }
    for (TServerGroupFields& group : *fields.serverGroup) {
        AddGroup(std::move(group.name), group.tag, group.hide);
    }
    if (!fields.hideCopyright) {
        return Incomplete(QStringLiteral("the server list has no \"custom\" object"));
    }
    hideCopyright = *fields.hideCopyright;
    if (!fields.serverData) {
        return Incomplete(QStringLiteral("the server list has no \"serverData\" array"));
    }
    std::vector<TServerItem_JSON>& records = *fields.serverData;
    for (TServerItem_JSON& record : records) {
        if (record.host.isEmpty()) {
            record.host = QStringLiteral("s%1-").arg(record.mainsrvid) + srvRoot;
        }
    }

    // Every group lists the servers of its tag in document order; a server whose tag two groups share
    // is listed in both, one whose tag no group has is dropped. Bucketing the servers by tag keeps this
    // linear in the size of the document instead of groups x servers.
    QHash<int, std::vector<size_t>> recordsByTag;
    for (size_t index = 0; index < records.size(); ++index) {
        recordsByTag[records[index].tag].push_back(index);
    }
    // The last group that lists a server takes the record itself; the ones before it take copies.
    QHash<int, size_t> groupsLeft;
    for (const auto& group : groups_) {
        ++groupsLeft[group->tag];
    }
    for (const auto& group : groups_) {
        const auto bucket = recordsByTag.constFind(group->tag);
        if (bucket == recordsByTag.constEnd()) {
            continue;
        }
        const bool last = --groupsLeft[group->tag] == 0;
        group->ReserveServers(static_cast<int>(bucket->size()));
        for (const size_t index : *bucket) {
            group->AddServer(last ? std::move(records[index]) : records[index]);
        }
    }

    DebugLogText(QStringLiteral("InitServerLst End"));
    return {DocumentStatus::Loaded, {}};
}
