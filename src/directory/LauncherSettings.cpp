/*
 * Copies the members of one JSON object onto a TServerInfo by name. ApplyLauncherSettings sends
 * UpdateItems, ParallelDownloads and ResFolder to code of their own and looks other names up in a
 * table of member pointers; std::visit then picks the FieldSetter overload for the field's type,
 * which checks the JSON type before it writes. Entries of UpdateItems take the same path through a
 * second table. Nothing is reported to the caller: a rejected member leaves its field as it was
 * and adds a log line. Update items are appended, so applying the same settings twice adds them
 * twice.
 */
#include "directory/LauncherSettings.h"

#include "directory/ServerInfo.h"
#include "net/QtDebugLog.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace {

// The value names of an enumeration, in value order.
constexpr std::array<std::string_view, 3> kDisplaySizeNames = {"dsNormal", "ds1024", "ds800"};
// EnumValue casts an index in this list to the enumeration, so each name must stand at the
// position of its enumerator in TupDownKind: dkFtp is at 3. The length also sets the highest
// number accepted.
constexpr std::array<std::string_view, 5> kDownKindNames = {"dkHttp", "dkBAIDUNetDisk", "dt360NetDisk", "dkFtp",
                                                            "dkAlbum"};
constexpr std::array<std::string_view, 3> kDownTypeNames = {"dtSystem", "dtBackground", "dtDownIfNeed"};

// A whole number within both bounds, ends included, or nothing. 3 and 3.0 both give 3; 2.5 and the
// text "3" give nothing, unlike the looser JsonInteger.
std::optional<qint64> WholeNumber(const QJsonValue& value, qint64 lowest, qint64 highest)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < static_cast<double>(lowest) ||
        number > static_cast<double>(highest)) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

// An enumeration: by value name (exact) or by number.
template <typename Enum>
std::optional<Enum> EnumValue(const QJsonValue& value, std::span<const std::string_view> names)
{
    // Texts are matched against the names only: "ds800" gives the value 2, as the number 2 does,
    // but the text "2" gives nothing. The comparison minds case.
    if (value.isString()) {
        const QByteArray name = value.toString().toUtf8();
        for (size_t i = 0; i < names.size(); ++i) {
            if (std::string_view(name.constData(), static_cast<size_t>(name.size())) == names[i]) {
                return static_cast<Enum>(i);
            }
        }
        return std::nullopt;
    }
    const auto number = WholeNumber(value, 0, static_cast<qint64>(names.size()) - 1);
    return number ? std::optional<Enum>(static_cast<Enum>(*number)) : std::nullopt;
}

// Sets the field from the value when it has the field's type; false when not.
template <typename Owner>
struct FieldSetter
{
    Owner& owner;
    const QJsonValue& value;

    // Types must match exactly: a number is not turned into text, nor the text "true" into a bool.
    // On a mismatch the field keeps its value.
    bool operator()(QString Owner::*field) const
    {
        if (!value.isString()) {
            return false;
        }
        owner.*field = value.toString();
        return true;
    }
    bool operator()(bool Owner::*field) const
    {
        if (!value.isBool()) {
            return false;
        }
        owner.*field = value.toBool();
        return true;
    }
    bool operator()(std::uint8_t Owner::*field) const
    {
        // The range is checked before narrowing, so 256 is rejected instead of wrapping to 0.
        const auto number = WholeNumber(value, 0, 255);
        if (number) {
            owner.*field = static_cast<std::uint8_t>(*number);
        }
        return number.has_value();
    }
    bool operator()(TDisplaySize Owner::*field) const { return SetEnum(field, kDisplaySizeNames); }
    bool operator()(TupDownKind Owner::*field) const { return SetEnum(field, kDownKindNames); }
    bool operator()(TutDownType Owner::*field) const { return SetEnum(field, kDownTypeNames); }

    template <typename Enum>
    bool SetEnum(Enum Owner::*field, std::span<const std::string_view> names) const
    {
        const auto parsed = EnumValue<Enum>(value, names);
        if (parsed) {
            owner.*field = *parsed;
        }
        return parsed.has_value();
    }
};

// The alternatives are the field types a table can hold. A new type needs an entry here and an
// overload in FieldSetter, since std::visit must be callable for each alternative.
template <typename Owner>
using Field = std::variant<QString Owner::*, bool Owner::*, std::uint8_t Owner::*, TDisplaySize Owner::*,
                           TupDownKind Owner::*, TutDownType Owner::*>;

// Ties an exact, case-sensitive key to the member it sets. A property in neither the table nor the
// special cases ahead of the lookup is logged as an unknown name.
template <typename Owner>
struct NamedField
{
    std::string_view name;
    Field<Owner> field;
};

// The model's settable properties. ServerList and the documents come from the server directory itself;
// ResFolder, UpdateItems and the item's Enable have setters of their own (below).
const NamedField<TServerInfo> kServerInfoFields[] = {
    {"LoginURL", &TServerInfo::LoginURL},
    {"PayURL", &TServerInfo::PayURL},
    {"HomeURL", &TServerInfo::HomeURL},
    {"ContactURL", &TServerInfo::ContactURL},
    {"EnabledMini", &TServerInfo::EnabledMini},
    {"MiniURL", &TServerInfo::MiniURL},
    {"MiniPwd", &TServerInfo::MiniPwd},
    {"DisplaySize", &TServerInfo::DisplaySize},
    {"Do3D", &TServerInfo::Do3D},
    {"VBlank", &TServerInfo::VBlank},
    {"CreateShortCut", &TServerInfo::CreateShortCut},
    {"FullScreen", &TServerInfo::FullScreen},
    {"ClassicsUI", &TServerInfo::ClassicsUI},
    {"LoginVerURL", &TServerInfo::LoginVerURL},
    {"LoginVerFile", &TServerInfo::LoginVerFile},
    {"LoginVerMD5", &TServerInfo::LoginVerMD5},
    {"LoginVerSha256", &TServerInfo::LoginVerSha256},
    {"LoginVerKind", &TServerInfo::LoginVerKind},
    {"LoginVerZip", &TServerInfo::LoginVerZip},
    {"AutoClientType", &TServerInfo::AutoClientType},
    {"ClientType", &TServerInfo::ClientType},
    {"MaxClient", &TServerInfo::MaxClient},
    {"AssistantKind", &TServerInfo::AssistantKind},
    {"ClientFileName", &TServerInfo::ClientFileName},
    {"IDLetterNum", &TServerInfo::IDLetterNum},
    {"IDFirstLetter", &TServerInfo::IDFirstLetter},
    {"IDShowName", &TServerInfo::IDShowName},
    {"IDNameReq", &TServerInfo::IDNameReq},
    {"IDShowBirth", &TServerInfo::IDShowBirth},
    {"IDBirthReq", &TServerInfo::IDBirthReq},
    {"IDShowQS", &TServerInfo::IDShowQS},
    {"IDQSReq", &TServerInfo::IDQSReq},
    {"IDShowMail", &TServerInfo::IDShowMail},
    {"IDMailReq", &TServerInfo::IDMailReq},
    {"IDShowQQ", &TServerInfo::IDShowQQ},
    {"IDQQReq", &TServerInfo::IDQQReq},
    {"IDShowID", &TServerInfo::IDShowID},
    {"IDIDReq", &TServerInfo::IDIDReq},
    {"IDShowMobile", &TServerInfo::IDShowMobile},
    {"IDMobileReq", &TServerInfo::IDMobileReq},
    {"SrvListurl", &TServerInfo::SrvListurl},
};

const NamedField<TUpdateItem> kUpdateItemFields[] = {
    {"Url", &TUpdateItem::Url},           {"Code", &TUpdateItem::Code},         {"Sha256", &TUpdateItem::Sha256},
    {"Zip", &TUpdateItem::Zip},           {"Path", &TUpdateItem::Path},         {"FileName", &TUpdateItem::FileName},
    {"DownKind", &TUpdateItem::DownKind}, {"DownType", &TUpdateItem::DownType},
};

// The prefix is put directly before the name, so it must bring its own dot: "UpdateItems[0]." and
// "Zip" give "UpdateItems[0].Zip". All three texts go into one arg call, which replaces in a
// single pass, so a %1 inside an operator's name stays as it is.
void LogSkipped(const QString& where, const QString& name, const char* why)
{
    DebugLogText(QStringLiteral("launcher 设置忽略 %1%2: %3").arg(where, name, QLatin1StringView(why)));
}

// Sets one member through the table; false when the name is not in it.
template <typename Owner>
bool SetFromTable(std::span<const NamedField<Owner>> table, Owner& owner, const QString& name, const QJsonValue& value,
                  const QString& where)
{
    const QByteArray utf8 = name.toUtf8();
    const std::string_view key(utf8.constData(), static_cast<size_t>(utf8.size()));
    for (const NamedField<Owner>& entry : table) {
        if (entry.name == key) {
            if (!std::visit(FieldSetter<Owner>{owner, value}, entry.field)) {
                LogSkipped(where, name, "wrong type");
            }
            // True even after a type mismatch: the name was found, and false would make the caller
            // log it again as unknown.
            return true;
        }
    }
    return false;
}

void ApplyUpdateItem(const QJsonObject& object, TUpdateItem& item, const QString& where)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1StringView("Enable")) {
            if (it.value().isBool()) {
                item.SetEnable(it.value().toBool());
            } else {
                LogSkipped(where, it.key(), "wrong type");
            }
        } else if (!SetFromTable<TUpdateItem>(kUpdateItemFields, item, it.key(), it.value(), where)) {
            LogSkipped(where, it.key(), "unknown name");
        }
    }
}

void ApplyUpdateItems(const QJsonValue& value, TServerInfo& info)
{
    if (!value.isArray()) {
        LogSkipped({}, QStringLiteral("UpdateItems"), "wrong type");
        return;
    }
    const QJsonArray items = value.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString where = QStringLiteral("UpdateItems[%1].").arg(i);
        // A bad entry adds no item, so log indexes follow the JSON array and not the collection:
        // in [{}, 5, {}] the last entry is logged as UpdateItems[2] but is the second item added.
        if (!items.at(i).isObject()) {
            LogSkipped(QStringLiteral("UpdateItems"), QStringLiteral("[%1]").arg(i), "wrong type");
            continue;
        }
        // The item is added before its members are read, so an empty object still yields one, with
        // its fields as Add left them.
        ApplyUpdateItem(items.at(i).toObject(), *info.UpdateItems.Add(), where);
    }
    DebugLogText(QStringLiteral("launcher UpdateItems %1").arg(info.UpdateItems.Count()));
}

// A whole number; one out of range takes the nearest end of it, with a log line.
void ApplyParallelDownloads(const QJsonValue& value, TServerInfo& info)
{
    // The bounds are this wide so that numbers such as 1000 or -5 get as far as the clamp and are
    // not logged as a wrong type.
    const auto number = WholeNumber(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!number) {
        LogSkipped({}, QStringLiteral("ParallelDownloads"), "wrong type");
        return;
    }
    const qint64 clamped = std::clamp<qint64>(*number, kMinParallelDownloads, kMaxParallelDownloads);
    if (clamped != *number) {
        DebugLogText(QStringLiteral("launcher ParallelDownloads %1 超出 %2-%3，使用 %4")
                         .arg(*number)
                         .arg(kMinParallelDownloads)
                         .arg(kMaxParallelDownloads)
                         .arg(clamped));
    }
    // The clamp has to come before this cast, which would turn 257 into 1.
    info.ParallelDownloads = static_cast<std::uint8_t>(clamped);
}

} // namespace

void ApplyLauncherSettings(const QJsonObject& launcher, TServerInfo& info)
{
    // QJsonObject iterates in key order, not in document order, so an operator cannot make one
    // setting apply before another by placing it first.
    for (auto it = launcher.begin(); it != launcher.end(); ++it) {
        const QString& name = it.key();
        if (name == QLatin1StringView("UpdateItems")) {
            ApplyUpdateItems(it.value(), info);
        } else if (name == QLatin1StringView("ParallelDownloads")) {
            ApplyParallelDownloads(it.value(), info);
        } else if (name == QLatin1StringView("ResFolder")) {
            if (it.value().isString()) {
                // An empty text passes the type check and makes SetResFolder go back to its
                // default folder.
                info.SetResFolder(it.value().toString());
            } else {
                LogSkipped({}, name, "wrong type");
            }
        } else if (!SetFromTable<TServerInfo>(kServerInfoFields, info, name, it.value(), {})) {
            LogSkipped({}, name, "unknown name");
        }
    }
}
