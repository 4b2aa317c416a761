/*
 * Turns a JSON server list into TServerListFields along two routes. ScanServerList reads the UTF-8
 * text in one pass through a TJsonCursor, while ServerListFieldsOf reads an object that the full
 * parser built. Both use the same key tables, and the position of a key in its table decides which
 * member takes the value. The scan hands out either complete fields or nothing; on nothing,
 * TSrvlist::InitServerLst goes on to the second route. A container that is missing or of the wrong
 * type stays unset on both, which TSrvlist::Load reports as an incomplete document.
 */
#include "directory/ServerListFields.h"

#include "directory/JsonCursor.h"
#include "directory/JsonFields.h"

#include <QJsonArray>

#include <cstdint>
#include <iterator>
#include <limits>

namespace {

// Compared with the state read as an integer, so on the scan both 5 and "5" hide a server.
constexpr int kHiddenState = 5;

// The members both readers take, named once. A server's first two members are integers, the rest texts.
constexpr std::string_view kServerKeys[] = {"mainsrvid", "tag",  "srvip", "name_color", "srvid",
                                            "srvname",   "port", "beta",  "state",      "urlsuffix"};
// Runs parallel to kServerKeys: entry i is the target of key i. The first two are null because
// those keys are integers, so code that goes through this table must start at index 2.
QString TServerItem_JSON::*const kServerTexts[] = {nullptr,
                                                   nullptr,
                                                   &TServerItem_JSON::host,
                                                   &TServerItem_JSON::name_color,
                                                   &TServerItem_JSON::srvid,
                                                   &TServerItem_JSON::srvname,
                                                   &TServerItem_JSON::port,
                                                   &TServerItem_JSON::beta,
                                                   &TServerItem_JSON::state,
                                                   &TServerItem_JSON::urlsuffix};
// Position of "state" in kServerKeys; it has to move along when keys are inserted before it.
constexpr size_t kServerState = 8;
// The first key is a text, the other two are integers; both readers rely on this order.
constexpr std::string_view kGroupKeys[] = {"name", "tag", "hide"};
// The root's first six members are texts; then the three containers.
constexpr std::string_view kRootKeys[] = {"resURL",  "sceneURL",    "gmResURL", "resVer",    "refer",
                                          "srvRoot", "serverGroup", "custom",   "serverData"};
// In the order of the first six root keys. Its size also marks where the texts end and the
// containers begin.
QString TServerListFields::*const kRootTexts[] = {&TServerListFields::resURL,   &TServerListFields::sceneURL,
                                                  &TServerListFields::gmResURL, &TServerListFields::resVer,
                                                  &TServerListFields::refer,    &TServerListFields::srvRoot};
constexpr std::string_view kHideCopyright = "hideCopyright";

// Wraps the same characters without copying them. The keys are plain ASCII, so reading them as
// Latin-1 changes nothing.
QLatin1StringView Key(std::string_view key)
{
    return QLatin1StringView(key.data(), static_cast<qsizetype>(key.size()));
}

using TScalar = TJsonCursor::TScalar;
using TKind = TJsonCursor::TKind;

// JsonText and JsonInteger of a value the cursor read.
QString TextOf(const TScalar& value)
{
    // A port given as 7000 or as "7000" ends up as the same text. Kinds not listed here give an
    // empty text.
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
        // The cursor's integers can be wider than int; one that does not fit, such as 3000000000,
        // counts as 0 instead of wrapping.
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
    // Each key needs its own bit in the 32-bit `seen`.
    static_assert(N <= 32);
    std::uint32_t seen = 0;
    cursor.ForEachMember([&](std::string_view key) {
        for (size_t i = 0; i < N; ++i) {
            if (key != keys[i]) {
                continue;
            }
            // For example, a second "port" (index 6) finds bit 64 already set, and the document is
            // left to the full parser.
            if ((seen & (1u << i)) != 0) {
                cursor.Refuse();
                return;
            }
            seen |= 1u << i;
            member(i);
            return;
        }
        // The value of an unknown member must still be consumed, or the cursor would not stand at
        // the next member.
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
    // Only noted here: the members after "state" still have to be read before the cursor can go on
    // to the next element.
    bool hidden = false;
    ForEachKnownMember(cursor, kServerKeys, [&](size_t index) {
        const TScalar value = ReadScalar(cursor);
        if (index == 0) {
            server.mainsrvid = IntegerOf(value);
        } else if (index == 1) {
            server.tag = IntegerOf(value);
        } else {
            server.*kServerTexts[index] = TextOf(value);
            // The state is kept as text for the model and judged as an integer here.
            hidden = hidden || (index == kServerState && IntegerOf(value) == kHiddenState);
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
    ForEachKnownMember(cursor, kGroupKeys, [&](size_t index) {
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
    // A "custom" object without the key still yields 0, so the caller can tell it from a missing
    // "custom".
    int hideCopyright = 0;
    constexpr std::string_view kKeys[] = {kHideCopyright};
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
    ForEachKnownMember(cursor, kRootKeys, [&](size_t index) {
        // The type is checked before a container is entered. One of the wrong type falls through
        // to SkipValue and leaves its optional unset.
        const TKind kind = cursor.Peek();
        if (index == 6 && kind == TKind::Array) {
            // Created before the first element, so an empty array gives an empty list and not a
            // missing one.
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
        } else if (index < std::size(kRootTexts)) {
            fields.*kRootTexts[index] = TextOf(ReadScalar(cursor));
        } else {
            cursor.SkipValue();
        }
    });
    // Fields filled so far are thrown away unless the cursor got through the whole text.
    if (!cursor.AtEnd()) {
        return std::nullopt;
    }
    return fields;
}

TServerListFields ServerListFieldsOf(const QJsonObject& root)
{
    TServerListFields fields;
    for (size_t i = 0; i < std::size(kRootTexts); ++i) {
        fields.*kRootTexts[i] = JsonText(root, Key(kRootKeys[i]));
    }
    const QJsonValue serverGroup = root.value(Key(kRootKeys[6]));
    if (serverGroup.isArray()) {
        auto& groups = fields.serverGroup.emplace();
        for (const QJsonValue& element : serverGroup.toArray()) {
            // An element that is not an object becomes an empty object here, so its members take
            // their defaults as in ScanGroup.
            const QJsonObject group = element.toObject();
            groups.push_back({JsonText(group, Key(kGroupKeys[0])), JsonInteger(group, Key(kGroupKeys[1])),
                              JsonInteger(group, Key(kGroupKeys[2]))});
        }
    }
    const QJsonValue custom = root.value(Key(kRootKeys[7]));
    if (custom.isObject()) {
        fields.hideCopyright = JsonInteger(custom.toObject(), Key(kHideCopyright));
    }
    const QJsonValue serverData = root.value(Key(kRootKeys[8]));
    if (serverData.isArray()) {
        auto& servers = fields.serverData.emplace();
        for (const QJsonValue& element : serverData.toArray()) {
            const QJsonObject object = element.toObject();
            // Judged before a record is added, so a hidden server leaves no trace in the list.
            if (JsonInteger(object, Key(kServerKeys[kServerState])) == kHiddenState) {
                continue;
            }
            TServerItem_JSON& server = servers.emplace_back();
            server.mainsrvid = JsonInteger(object, Key(kServerKeys[0]));
            server.tag = JsonInteger(object, Key(kServerKeys[1]));
            for (size_t i = 2; i < std::size(kServerKeys); ++i) {
                server.*kServerTexts[i] = JsonText(object, Key(kServerKeys[i]));
            }
        }
    }
    return fields;
}
