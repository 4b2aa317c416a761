/*
 * Reads a document into the instance in stages, and the returned status tells how far it got. No
 * member is assigned until the text has parsed as a JSON object; then the top-level values and the
 * launcher settings are replaced, and last the texts of the first mod. A key missing from an
 * object that is read gives an empty text or 0, not the value of the previous document.
 */
#include "directory/Modinfo.h"

#include "directory/DirectoryLog.h"
#include "directory/JsonFields.h"
#include "net/QtDebugLog.h"

#include <QJsonArray>

namespace {

// Reads one text of the first mod object and logs it under the document's historical prefix.
void ReadModText(const QJsonObject& mod, QLatin1StringView key, QString& field)
{
    field = JsonText(mod, key);
    DebugLogText(QStringLiteral("ModeItemAray.") + key + u' ' + field);
}

} // namespace

DocumentResult TModinfo::Parse(const QString& text)
{
    if (text.isEmpty()) {
        return {DocumentStatus::Empty, QStringLiteral("the mod information is empty")};
    }
    DebugLogText(LogExcerpt(text));

    QString notJson;
    const std::optional<QJsonObject> document = ParseJsonObject(text.toUtf8(), notJson);
    if (!document) {
        DebugLogText(QStringLiteral("ModInfo 无效: ") + notJson);
        return {DocumentStatus::NotJson, notJson};
    }
    const QJsonObject& root = *document;

    resURL_ = JsonText(root, QLatin1StringView("resURL"));
    resVer_ = JsonText(root, QLatin1StringView("resVer"));
    refer_ = JsonText(root, QLatin1StringView("refer"));
    urlsuffix_ = JsonInteger(root, QLatin1StringView("urlsuffix"));
    currVersion_ = JsonInteger(root, QLatin1StringView("currVersion"));
    reviewVersion_ = JsonInteger(root, QLatin1StringView("reviewVersion"));
    DebugLogText(QStringLiteral("resURL ") + resURL_);
    DebugLogText(QStringLiteral("resVer ") + resVer_);
    DebugLogText(QStringLiteral("refer ") + refer_);
    // Emptied first, so that a document without usable launcher settings does not leave those of
    // the previous one to be applied again.
    launcher_ = {};
    const QJsonValue launcher = root.value(QLatin1StringView("launcher"));
    // A missing member is normal and passes quietly; null, like other wrong types, is logged.
    if (launcher.isObject()) {
        launcher_ = launcher.toObject();
    } else if (!launcher.isUndefined()) {
        DebugLogText(QStringLiteral("launcher 设置忽略 launcher: wrong type"));
    }

    const QJsonValue modData = root.value(QLatin1StringView("modData"));
    // The top-level values are already replaced here, so an Incomplete result leaves them beside
    // mod texts from before this call.
    if (!modData.isArray()) {
        const QString reason = QStringLiteral("the mod information has no \"modData\" array");
        DebugLogText(QStringLiteral("ModInfo 无效: ") + reason);
        return {DocumentStatus::Incomplete, reason};
    }
    const QJsonArray mods = modData.toArray();
    // An empty array still counts as Loaded with the mod texts untouched, whereas [5] empties all
    // nine of them.
    if (!mods.isEmpty()) {
        // Only the first mod is ours; a non-object element reads as one without keys.
        const QJsonObject mod = mods.first().toObject();
        ReadModText(mod, QLatin1StringView("id"), id_);
        ReadModText(mod, QLatin1StringView("name"), name_);
        ReadModText(mod, QLatin1StringView("logo"), logo_);
        ReadModText(mod, QLatin1StringView("srvlist"), srvlist_);
        ReadModText(mod, QLatin1StringView("operid"), operid_);
        ReadModText(mod, QLatin1StringView("winURL"), winURL_);
        ReadModText(mod, QLatin1StringView("noticeURL"), noticeURL_);
        ReadModText(mod, QLatin1StringView("homeURL"), homeURL_);
        ReadModText(mod, QLatin1StringView("helpURL"), helpURL_);
    }
    return {DocumentStatus::Loaded, {}};
}
