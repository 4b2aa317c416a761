#include "directory/ServerListFields.h"

#include "directory/JsonCursor.h"
#include "directory/JsonFields.h"

#include <QJsonArray>

#include <cstdint>
#include <limits>

namespace {

constexpr int kHiddenState = 5;

using TScalar = TJsonCursor::TScalar;
using TKind = TJsonCursor::TKind;

// JsonText and JsonInteger of a value the cursor read.
QString TextOf(const TScalar& value)
{
    switch (value.kind) {
    case TKind::String:
        return value.text;
    case TKind::Integer:
        return QString::number(value.integer);
    case TKind::True:
        return QStringLiteral("true");
    case TKind::False:
        return QStringLiteral("false");
    default:
        return {};
    }
}

int IntegerOf(const TScalar& value)
{
    if (value.kind == TKind::Integer) {
        const bool fits =
            value.integer >= std::numeric_limits<int>::min() && value.integer <= std::numeric_limits<int>::max();
        return fits ? static_cast<int>(value.integer) : 0;
    }
    if (value.kind == TKind::String) {
        return ParseDecimalInteger(value.text).value_or(0);
    }
    return 0;
}

TScalar ReadScalar(TJsonCursor& cursor)
{
    TScalar value;
    cursor.ReadScalar(value);
    return value;
}

// Walks the members of the object that comes next: `member(index)` reads the value of the member named
// `keys[index]`; other members are skipped. A key given twice is refused: which of the two the full
// parser keeps is its own business.
template <size_t N, typename MemberFn>
void ForEachKnownMember(TJsonCursor& cursor, const std::string_view (&keys)[N], MemberFn member)
{
    static_assert(N <= 32);
    std::uint32_t seen = 0;
    cursor.ForEachMember([&](std::string_view key) {
        for (size_t i = 0; i < N; ++i) {
            if (key != keys[i]) {
                continue;
            }
            if ((seen & (1u << i)) != 0) {
                cursor.Refuse();
                return;
            }
            seen |= 1u << i;
            member(i);
            return;
        }
        cursor.SkipValue();
    });
}

// One element of "serverData"; nothing when the server is hidden. An element that is not an object is a
// server with every member missing, as the full parser's model reads it.
std::optional<TServerItem_JSON> ScanServer(TJsonCursor& cursor)
{
    TServerItem_JSON server;
    if (cursor.Peek() != TKind::Object) {
        cursor.SkipValue();
        return server;
    }
    constexpr std::string_view kKeys[] = {"mainsrvid", "tag",  "srvip", "name_color", "srvid",
                                          "srvname",   "port", "beta",  "state",      "urlsuffix"};
    QString* const texts[] = {nullptr,         nullptr,      &server.host, &server.name_color, &server.srvid,
                              &server.srvname, &server.port, &server.beta, &server.state,      &server.urlsuffix};
    bool hidden = false;
    ForEachKnownMember(cursor, kKeys, [&](size_t index) {
        const TScalar value = ReadScalar(cursor);
        if (index == 0) {
            server.mainsrvid = IntegerOf(value);
        } else if (index == 1) {
            server.tag = IntegerOf(value);
        } else {
            *texts[index] = TextOf(value);
            hidden = hidden || (index == 8 && IntegerOf(value) == kHiddenState);
        }
    });
    if (hidden) {
        return std::nullopt;
    }
    return server;
}

TServerGroupFields ScanGroup(TJsonCursor& cursor)
{
    TServerGroupFields group;
    if (cursor.Peek() != TKind::Object) {
        cursor.SkipValue();
        return group;
    }
    constexpr std::string_view kKeys[] = {"name", "tag", "hide"};
    ForEachKnownMember(cursor, kKeys, [&](size_t index) {
        const TScalar value = ReadScalar(cursor);
        if (index == 0) {
            group.name = TextOf(value);
        } else {
            (index == 1 ? group.tag : group.hide) = IntegerOf(value);
        }
    });
    return group;
}

int ScanCustom(TJsonCursor& cursor)
{
    int hideCopyright = 0;
    constexpr std::string_view kKeys[] = {"hideCopyright"};
    ForEachKnownMember(cursor, kKeys, [&](size_t) { hideCopyright = IntegerOf(ReadScalar(cursor)); });
    return hideCopyright;
}

} // namespace

std::optional<TServerListFields> ScanServerList(std::string_view utf8)
{
    TJsonCursor cursor(utf8);
    if (cursor.Peek() != TKind::Object) {
        return std::nullopt;
    }
    TServerListFields fields;
    constexpr std::string_view kKeys[] = {"resURL",  "sceneURL",    "gmResURL", "resVer",    "refer",
                                          "srvRoot", "serverGroup", "custom",   "serverData"};
    QString* const texts[] = {&fields.resURL, &fields.sceneURL, &fields.gmResURL,
                              &fields.resVer, &fields.refer,    &fields.srvRoot};
    ForEachKnownMember(cursor, kKeys, [&](size_t index) {
        const TKind kind = cursor.Peek();
        if (index == 6 && kind == TKind::Array) {
            auto& groups = fields.serverGroup.emplace();
            cursor.ForEachElement([&] { groups.push_back(ScanGroup(cursor)); });
        } else if (index == 7 && kind == TKind::Object) {
            fields.hideCopyright = ScanCustom(cursor);
        } else if (index == 8 && kind == TKind::Array) {
            auto& servers = fields.serverData.emplace();
            cursor.ForEachElement([&] {
                if (std::optional<TServerItem_JSON> server = ScanServer(cursor)) {
                    servers.push_back(std::move(*server));
                }
            });
        } else if (index < 6) {
            *texts[index] = TextOf(ReadScalar(cursor));
        } else {
            cursor.SkipValue();
        }
    });
    if (!cursor.AtEnd()) {
        return std::nullopt;
    }
    return fields;
}

TServerListFields ServerListFieldsOf(const QJsonObject& root)
{
    TServerListFields fields;
    fields.resURL = JsonText(root, QLatin1StringView("resURL"));
    fields.sceneURL = JsonText(root, QLatin1StringView("sceneURL"));
    fields.gmResURL = JsonText(root, QLatin1StringView("gmResURL"));
    fields.resVer = JsonText(root, QLatin1StringView("resVer"));
    fields.refer = JsonText(root, QLatin1StringView("refer"));
    fields.srvRoot = JsonText(root, QLatin1StringView("srvRoot"));

    const QJsonValue serverGroup = root.value(QLatin1StringView("serverGroup"));
    if (serverGroup.isArray()) {
        auto& groups = fields.serverGroup.emplace();
        for (const QJsonValue& element : serverGroup.toArray()) {
            const QJsonObject group = element.toObject();
            groups.push_back({JsonText(group, QLatin1StringView("name")), JsonInteger(group, QLatin1StringView("tag")),
                              JsonInteger(group, QLatin1StringView("hide"))});
        }
    }
    const QJsonValue custom = root.value(QLatin1StringView("custom"));
    if (custom.isObject()) {
        fields.hideCopyright = JsonInteger(custom.toObject(), QLatin1StringView("hideCopyright"));
    }
    const QJsonValue serverData = root.value(QLatin1StringView("serverData"));
    if (serverData.isArray()) {
        auto& servers = fields.serverData.emplace();
        for (const QJsonValue& element : serverData.toArray()) {
            const QJsonObject object = element.toObject();
            if (JsonInteger(object, QLatin1StringView("state")) == kHiddenState) {
                continue;
            }
            TServerItem_JSON& server = servers.emplace_back();
            server.mainsrvid = JsonInteger(object, QLatin1StringView("mainsrvid"));
            server.tag = JsonInteger(object, QLatin1StringView("tag"));
            server.host = JsonText(object, QLatin1StringView("srvip"));
            server.name_color = JsonText(object, QLatin1StringView("name_color"));
            server.srvid = JsonText(object, QLatin1StringView("srvid"));
            server.srvname = JsonText(object, QLatin1StringView("srvname"));
            server.port = JsonText(object, QLatin1StringView("port"));
            server.beta = JsonText(object, QLatin1StringView("beta"));
            server.state = JsonText(object, QLatin1StringView("state"));
            server.urlsuffix = JsonText(object, QLatin1StringView("urlsuffix"));
        }
    }
    return fields;
}
