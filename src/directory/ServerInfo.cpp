/*
 * Fills the launcher's model from two documents, the mod information and the server list. Each
 * load stores the MD5 of the text first, even when parsing then fails, and returns the parser's
 * result. Loaded mod information sets the page addresses and then the launcher settings. A server
 * list is flattened from its groups into ServerList, which is appended to, so a fresh list needs
 * Clear first.
 */
#include "directory/ServerInfo.h"

#include "directory/DirectoryLog.h"
#include "directory/JsonFields.h"
#include "directory/LauncherSettings.h"
#include "net/BodyText.h"
#include "net/QtDebugLog.h"
#include "support/Digests.h"

namespace {

// Digests the UTF-8 form of the text; for a body that came through LoadModInfoBytes that is the
// decoded text, not the received bytes.
QString Md5OfText(const QString& text)
{
    return QString::fromStdString(MD5OfText(text.toStdString()));
}

} // namespace

// Fields not named here, such as ClientType, ParallelDownloads and the stored digests, keep their
// values.
void TServerInfo::Clear()
{
    UpdateItems.Clear();
    ServerList.Clear();
    LoginURL.clear();
    PayURL.clear();
    HomeURL.clear();
    ContactURL.clear();
    MiniPwd.clear();
    MiniURL.clear();
    ClassicsUI = true;
    FullScreen = false;
    VBlank = true;
    Do3D = true;
    DisplaySize = TDisplaySize::ds1024;
    EnabledMini = false;
    AssistantKind = 0;
}

DocumentResult TServerInfo::LoadModInfo(const QString& text)
{
    modInfoMd5_ = Md5OfText(text);
    DebugLogText(QStringLiteral("ModInfo ") + LogExcerpt(text));
    DocumentResult result = Modinfo.Parse(text);
    if (result.Loaded()) {
        LoginURL = Modinfo.noticeURL();
        PayURL = Modinfo.homeURL();
        HomeURL = Modinfo.homeURL();
        ContactURL = Modinfo.helpURL();
        // Has to follow the four assignments: the settings may name LoginURL, PayURL, HomeURL or
        // ContactURL, and would be overwritten if applied earlier.
        ApplyLauncherSettings(Modinfo.launcher(), *this);
    }
    return result;
}

DocumentResult TServerInfo::LoadModInfoBytes(const QByteArray& body)
{
    return LoadModInfo(Utf8OrAnsiBodyToText(body));
}

DocumentResult TServerInfo::LoadServerListFromString(const QString& text)
{
    DebugLogText(QStringLiteral("LoadServerListFromString Begin"));
    // One UTF-8 form serves the digest and the parser: server lists can be tens of megabytes.
    const QByteArray utf8 = text.toUtf8();
    srvLstMd5_ =
        QString::fromStdString(MD5OfText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
    DebugLogText(QStringLiteral("SrvLstMd5 ") + srvLstMd5_);

    DocumentResult result = Srvlist.InitServerLst(utf8);
    if (result.status == DocumentStatus::Incomplete) {
        // Groups read before the missing part may remain in Srvlist, but none of them reach
        // ServerList.
        return result;
    }
    // An empty or broken document leaves no groups, so nothing is added below.
    DebugLogText(QStringLiteral("LoadServerListFromString For Begin  %1").arg(Srvlist.GroupCount()));
    for (int g = 0; g < Srvlist.GroupCount(); ++g) {
        const TServerGroupItem* group = Srvlist.Group(g);
        DebugLogText(QStringLiteral(" %1-%2").arg(g).arg(group->ServerCount()));
        for (int s = 0; s < group->ServerCount(); ++s) {
            const TServerItem_JSON* server = group->Server(s);
            const std::optional<int> port = ParseDecimalInteger(server->port);
            const std::optional<int> state = ParseDecimalInteger(server->state);
            // Both texts are checked before Add, so a server with a port such as "70a" or an empty
            // state is logged and left out whole. Positions in ServerList therefore need not
            // follow those in the groups.
            if (!port || !state) {
                DebugLogText(QStringLiteral("[Error] %1-%2 %3-%4").arg(g).arg(s).arg(group->name, server->srvname));
                continue;
            }
            TServerItem* item = ServerList.Add();
            item->GroupName = group->name;
            item->DisplayName = server->srvname;
            item->Host = server->host;
            item->Port = *port;
            item->Srvid = server->srvid;
            item->State = *state;
            item->ImageIndex = 1;
        }
    }
    DebugLogText(QStringLiteral("LoadServerListFromString For End"));
    DebugLogText(QStringLiteral("LoadServerListFromString End"));
    return result;
}

void TServerInfo::SetResFolder(const QString& value)
{
    // An empty value selects the default, so the stored folder is not empty after this call.
    resFolder_ = value.isEmpty() ? QStringLiteral("VrennResource\\") : value;
}
