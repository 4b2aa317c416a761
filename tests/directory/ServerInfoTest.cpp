/*
 * Checks the TServerInfo model: its initial values, what Clear() resets, and how the two loaders
 * fill it. LoadModInfo copies addresses out of Modinfo, and LoadServerListFromString parses into
 * Srvlist and then appends one ServerList item for each usable server, group by group. Both keep
 * an MD5 of the text they were given. Since loading appends, Clear() has to come between two
 * retrievals that should not add up. The last tests cover the list items, where Assign copies a
 * fixed set of properties.
 */
#include "directory/ServerInfo.h"

#include "common/LogCapture.h"
#include "support/Digests.h"

#include <gtest/gtest.h>

namespace {

// Supplies all three sections a list needs, so a test varies just the groups and servers.
// "srvRoot" is there for servers without an address of their own. Both arguments go in with one
// call, so a "%2" inside the group text would not be taken for a placeholder.
QString ListDocument(const QString& groups, const QString& servers)
{
    return QStringLiteral(R"({"srvRoot":"root","serverGroup":[%1],"custom":{},"serverData":[%2]})")
        .arg(groups, servers);
}

TEST(ServerInfoTest, InitialValues)
{
    const TServerInfo info;
    EXPECT_TRUE(info.LoginURL.isEmpty());
    EXPECT_TRUE(info.PayURL.isEmpty());
    EXPECT_TRUE(info.HomeURL.isEmpty());
    EXPECT_TRUE(info.ContactURL.isEmpty());
    EXPECT_FALSE(info.EnabledMini);
    EXPECT_TRUE(info.MiniURL.isEmpty());
    EXPECT_TRUE(info.MiniPwd.isEmpty());
    // Empty until SetResFolder is called: the default folder name comes from that method and not
    // from construction.
    EXPECT_TRUE(info.ResFolder().isEmpty());
    EXPECT_EQ(info.ServerList.Count(), 0);
    EXPECT_EQ(info.UpdateItems.Count(), 0);
    EXPECT_EQ(info.SecurityFiles.Count(), 0);
    EXPECT_EQ(info.DisplaySize, TDisplaySize::ds1024);
    EXPECT_TRUE(info.Do3D);
    EXPECT_TRUE(info.VBlank);
    EXPECT_TRUE(info.CreateShortCut);
    EXPECT_FALSE(info.FullScreen);
    EXPECT_TRUE(info.ClassicsUI);
    EXPECT_TRUE(info.LoginVerURL.isEmpty());
    EXPECT_TRUE(info.LoginVerFile.isEmpty());
    EXPECT_TRUE(info.LoginVerMD5.isEmpty());
    EXPECT_EQ(info.LoginVerKind, TupDownKind::dkHttp);
    EXPECT_FALSE(info.LoginVerZip);
    EXPECT_TRUE(info.AutoClientType);
    EXPECT_EQ(info.ClientType, 0);
    EXPECT_EQ(info.MaxClient, 3);
    EXPECT_EQ(info.AssistantKind, 0);
    EXPECT_EQ(info.ClientFileName, QStringLiteral("Corvath.exe"));
    // The flags fall into two sets by their initial value: fields are shown, but nothing is
    // required or restricted.
    const bool shown[] = {info.IDShowName, info.IDShowBirth, info.IDShowQS,    info.IDShowMail,
                          info.IDShowQQ,   info.IDShowID,    info.IDShowMobile};
    const bool off[] = {info.IDLetterNum, info.IDFirstLetter, info.IDNameReq, info.IDBirthReq, info.IDQSReq,
                        info.IDMailReq,   info.IDQQReq,       info.IDIDReq,   info.IDMobileReq};
    for (bool value : shown) {
        EXPECT_TRUE(value);
    }
    for (bool value : off) {
        EXPECT_FALSE(value);
    }
    EXPECT_TRUE(info.SrvListurl.isEmpty());
    EXPECT_TRUE(info.Modinfo.srvlist().isEmpty());
    EXPECT_EQ(info.Srvlist.GroupCount(), 0);
    // The list points back to the object that holds it.
    EXPECT_EQ(info.ServerList.Owner(), &info);
}

// Sets properties to something other than their initial value and then clears, so a property left
// out of Clear() shows up. Some are meant to survive, and moving one between the two groups
// changes what a second retrieval starts from.
TEST(ServerInfoTest, ClearResetsItsPropertiesAndKeepsTheOthers)
{
    TServerInfo info;
    // One item in each of the three lists, of which Clear() empties two.
    info.ServerList.Add();
    info.UpdateItems.Add();
    info.SecurityFiles.Add();
    info.LoginURL = info.PayURL = info.HomeURL = info.ContactURL = info.MiniURL = info.MiniPwd = QStringLiteral("x");
    info.ClassicsUI = false;
    info.FullScreen = true;
    info.VBlank = false;
    info.Do3D = false;
    info.DisplaySize = TDisplaySize::ds800;
    info.EnabledMini = true;
    info.AssistantKind = 2;
    info.MaxClient = 9;
    info.SetResFolder(QStringLiteral("res\\"));
    info.LoginVerURL = QStringLiteral("v");
    info.CreateShortCut = false;

    info.Clear();
    EXPECT_EQ(info.ServerList.Count(), 0);
    EXPECT_EQ(info.UpdateItems.Count(), 0);
    for (const QString* text :
         {&info.LoginURL, &info.PayURL, &info.HomeURL, &info.ContactURL, &info.MiniURL, &info.MiniPwd}) {
        EXPECT_TRUE(text->isEmpty());
    }
    // Reset means back to the initial value, which is true for these flags and not simply false or
    // zero.
    EXPECT_TRUE(info.ClassicsUI);
    EXPECT_FALSE(info.FullScreen);
    EXPECT_TRUE(info.VBlank);
    EXPECT_TRUE(info.Do3D);
    EXPECT_EQ(info.DisplaySize, TDisplaySize::ds1024);
    EXPECT_FALSE(info.EnabledMini);
    EXPECT_EQ(info.AssistantKind, 0);
    // Not among the cleared properties.
    EXPECT_EQ(info.SecurityFiles.Count(), 1);
    // MaxClient, ResFolder and CreateShortCut can be set by a mod document's launcher settings, so
    // a value from an earlier document stays until a later one replaces it.
    EXPECT_EQ(info.MaxClient, 9);
    EXPECT_EQ(info.ResFolder(), QStringLiteral("res\\"));
    EXPECT_EQ(info.LoginVerURL, QStringLiteral("v"));
    EXPECT_FALSE(info.CreateShortCut);
}

TEST(ServerInfoTest, LoadModInfoTakesTheAddressesAndTheDigest)
{
    TServerInfo info;
    // A different letter for each address makes the mapping visible: noticeURL goes to LoginURL,
    // homeURL to both PayURL and HomeURL, and helpURL to ContactURL.
    const QString doc = QStringLiteral(R"({"modData":[{"srvlist":"s","noticeURL":"n","homeURL":"h","helpURL":"c"}]})");
    LogCapture log;
    ASSERT_TRUE(info.LoadModInfo(doc).Loaded());
    EXPECT_TRUE(log.Has("ModInfo " + doc.toStdString()));
    EXPECT_EQ(info.LoginURL, QStringLiteral("n"));
    EXPECT_EQ(info.PayURL, QStringLiteral("h"));
    EXPECT_EQ(info.HomeURL, QStringLiteral("h"));
    EXPECT_EQ(info.ContactURL, QStringLiteral("c"));
    EXPECT_EQ(info.Modinfo.srvlist(), QStringLiteral("s"));
    // The digest is taken over the UTF-8 bytes of the whole text, as 32 hexadecimal digits, so a
    // change of spacing alone changes it.
    EXPECT_EQ(info.ModInfoMd5(), QString::fromStdString(MD5OfText(doc.toStdString())));
    EXPECT_EQ(info.ModInfoMd5().size(), 32);

    // Without "modData" the load fails, and the addresses of the document before stay in place.
    EXPECT_EQ(info.LoadModInfo(QStringLiteral(R"({"resVer":"1"})")).status, DocumentStatus::Incomplete);
    EXPECT_EQ(info.HomeURL, QStringLiteral("h"));
}

TEST(ServerInfoTest, StateText)
{
    // States 1 to 4 have a suffix to put after a name. Anything else, negative numbers included,
    // gives an empty text and no error.
    const std::pair<int, const char*> cases[] = {{1, "-新服"}, {2, "-畅通"}, {3, "-爆满"}, {4, "-维护"},
                                                 {0, ""},      {5, ""},      {-1, ""},     {99, ""}};
    // Items work in a list without an owner, so no TServerInfo is needed here.
    TServerList list(nullptr);
    TServerItem* item = list.Add();
    for (const auto& [state, text] : cases) {
        item->State = state;
        EXPECT_EQ(item->StateText(), QString::fromUtf8(text)) << state;
    }
}

// The result follows the order of the groups, and within a group the order of the servers. B1
// comes first in the document but last in the list, because its group is the second one.
TEST(ServerInfoTest, LoadServerListFlattensTheGroupsWithTheirLogLines)
{
    TServerInfo info;
    // Five servers go in and three come out. A2 is dropped because "70x0" is no whole decimal
    // number, and A3 because its state is a word. A1 gives port and state as numbers where others
    // use texts, and both are accepted. A4 shows that state 0 is a valid value and not taken for a
    // missing one.
    const QString doc = ListDocument(
        QStringLiteral(R"({"tag":1,"name":"一区"},{"tag":2,"name":"二区"})"),
        QStringLiteral(R"({"tag":2,"srvname":"B1","srvip":"10.1.1.1","port":"7001","state":"3","srvid":"21"},
            {"tag":1,"srvname":"A1","mainsrvid":4,"port":7000,"state":1,"srvid":"11"},
            {"tag":1,"srvname":"A2","srvip":"h","port":"70x0","state":1},
            {"tag":1,"srvname":"A3","srvip":"h","port":"7002","state":"new"},
            {"tag":1,"srvname":"A4","srvip":"h","port":"7003","state":"0"})"));
    LogCapture log;
    ASSERT_TRUE(info.LoadServerListFromString(doc).Loaded());

    ASSERT_EQ(info.ServerList.Count(), 3);
    struct Expected
    {
        const char* group;
        const char* display;
        const char* host;
        int port;
        const char* srvid;
        int state;
    };
    // A1 has no "srvip", so its host is built from mainsrvid 4 and the srvRoot "root" as
    // "s4-root". A4 has no "srvid", which leaves the text empty and does not drop the server.
    const Expected expected[] = {{"一区", "A1", "s4-root", 7000, "11", 1},
                                 {"一区", "A4", "h", 7003, "", 0},
                                 {"二区", "B1", "10.1.1.1", 7001, "21", 3}};
    for (int i = 0; i < 3; ++i) {
        const TServerItem* item = info.ServerList.Items(i);
        EXPECT_EQ(item->GroupName, QString::fromUtf8(expected[i].group)) << i;
        EXPECT_EQ(item->DisplayName, QString::fromUtf8(expected[i].display)) << i;
        EXPECT_EQ(item->Host, QString::fromUtf8(expected[i].host)) << i;
        EXPECT_EQ(item->Port, expected[i].port) << i;
        EXPECT_EQ(item->Srvid, QString::fromUtf8(expected[i].srvid)) << i;
        EXPECT_EQ(item->State, expected[i].state) << i;
        // The document sets none of these, so they have the same values for every item the loader
        // adds.
        EXPECT_EQ(item->ImageIndex, 1);
        EXPECT_TRUE(item->ServerName.isEmpty());
        EXPECT_TRUE(item->Key.isEmpty());
        EXPECT_TRUE(item->Available);
        EXPECT_TRUE(item->Enable());
    }

    const std::string md5 = MD5OfText(doc.toStdString());
    // The number after "For Begin" is the count of groups. " 0-4" is group index 0 with its 4
    // servers, counted before any is dropped, and "[Error] 0-1" is group 0, server 1, followed by
    // the group and server names. Indexes start at 0, so A2 is server 1.
    const std::vector<std::string> lines = {"LoadServerListFromString Begin",
                                            "SrvLstMd5 " + md5,
                                            "InitServerLst Begin",
                                            "InitServerLst End",
                                            "LoadServerListFromString For Begin  2",
                                            " 0-4",
                                            "[Error] 0-1 一区-A2",
                                            "[Error] 0-2 一区-A3",
                                            " 1-1",
                                            "LoadServerListFromString For End",
                                            "LoadServerListFromString End"};
    EXPECT_TRUE(log.HasInOrder(lines));
    EXPECT_EQ(info.SrvLstMd5(), QString::fromStdString(md5));
}

TEST(ServerInfoTest, TwoLoadsWithoutClearKeepBoth)
{
    TServerInfo info;
    // Neither server has "srvip" or "mainsrvid", and both are still added: an address is not
    // required. Both documents use tag 1 for different groups, which must not mix, as each load
    // matches servers with the groups of its own document.
    const QString first = ListDocument(QStringLiteral(R"({"tag":1,"name":"A"})"),
                                       QStringLiteral(R"({"tag":1,"srvname":"a","port":"1","state":"2"})"));
    const QString second = ListDocument(QStringLiteral(R"({"tag":1,"name":"B"})"),
                                        QStringLiteral(R"({"tag":1,"srvname":"b","port":"2","state":"2"})"));
    ASSERT_TRUE(info.LoadServerListFromString(first).Loaded());
    ASSERT_TRUE(info.LoadServerListFromString(second).Loaded());
    ASSERT_EQ(info.ServerList.Count(), 2);
    EXPECT_EQ(info.ServerList.Items(0)->GroupName, QStringLiteral("A"));
    EXPECT_EQ(info.ServerList.Items(1)->GroupName, QStringLiteral("B"));
    EXPECT_EQ(info.Srvlist.GroupCount(), 1); // the document model holds the last list only
    // Like Srvlist, the digest belongs to the last document, while ServerList holds the servers of
    // both.
    EXPECT_EQ(info.SrvLstMd5(), QString::fromStdString(MD5OfText(second.toStdString())));
}

TEST(ServerInfoTest, IncompleteOrBrokenListsAddNothing)
{
    TServerInfo info;
    // The same item has to outlast all three failing loads below, which run on one object without
    // a Clear() between them.
    info.ServerList.Add()->DisplayName = QStringLiteral("kept");
    {
        LogCapture log;
        const DocumentResult result =
            info.LoadServerListFromString(QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":{}})"));
        EXPECT_EQ(result.status, DocumentStatus::Incomplete);
        // With "serverData" missing, the load stops before its closing log line.
        EXPECT_FALSE(log.Has("LoadServerListFromString End"));
    }
    {
        LogCapture log;
        EXPECT_EQ(info.LoadServerListFromString(QStringLiteral("not json")).status, DocumentStatus::NotJson);
        // Text that is no JSON takes another path: the loop still runs, over 0 groups, and the
        // closing line is written. The "End" line in a log is thus no sign of success, and the
        // returned status has to be checked.
        EXPECT_TRUE(log.Has("LoadServerListFromString For Begin  0"));
        EXPECT_TRUE(log.Has("LoadServerListFromString End"));
    }
    // Empty text has a status of its own, apart from NotJson.
    EXPECT_EQ(info.LoadServerListFromString(QString()).status, DocumentStatus::Empty);
    ASSERT_EQ(info.ServerList.Count(), 1);
    EXPECT_EQ(info.ServerList.Items(0)->DisplayName, QStringLiteral("kept"));
}

TEST(ServerInfoTest, SetResFolder)
{
    TServerInfo info;
    // An empty name selects the default folder. Any other text here is stored as given, with the
    // trailing backslash coming from the caller.
    info.SetResFolder(QString());
    EXPECT_EQ(info.ResFolder(), QStringLiteral("VrennResource\\"));
    info.SetResFolder(QStringLiteral("Other\\"));
    EXPECT_EQ(info.ResFolder(), QStringLiteral("Other\\"));
}

TEST(ServerInfoTest, AssignToCopiesTheListedProperties)
{
    TServerList list(nullptr);
    // Each property gets a value that differs from that of a new item, so one that Assign leaves
    // out can be told from one that it copies.
    TServerItem* source = list.Add();
    source->SetName("n");
    source->SetEnable(false);
    source->GroupName = QStringLiteral("g");
    source->ServerName = QStringLiteral("s");
    source->DisplayName = QStringLiteral("d");
    source->Host = QStringLiteral("h");
    source->Port = 7;
    // The key is raw bytes and not text. 0xFF is not valid in UTF-8, so a detour through a string
    // would damage it.
    source->Key = QByteArray("\x01\xFFk", 3);
    source->ImageIndex = 4;
    source->Srvid = QStringLiteral("id");
    source->State = 3;
    // The source pointer is used after this second Add(), so items have to keep their address
    // while the list grows.
    TServerItem* target = list.Add();
    target->Assign(*source);
    EXPECT_EQ(target->Name(), "n");
    EXPECT_FALSE(target->Enable());
    EXPECT_EQ(target->GroupName, source->GroupName);
    EXPECT_EQ(target->ServerName, source->ServerName);
    EXPECT_EQ(target->DisplayName, source->DisplayName);
    EXPECT_EQ(target->Host, source->Host);
    EXPECT_EQ(target->Port, 7);
    EXPECT_EQ(target->Key, source->Key);
    EXPECT_EQ(target->ImageIndex, 4);
    // Srvid and State are not part of the copy: the target keeps the values of a new item,
    // although the source has "id" and 3.
    EXPECT_TRUE(target->Srvid.isEmpty());
    EXPECT_EQ(target->State, 0);

    // Into an item of another kind only the inherited part goes.
    TUpdateItems updates(nullptr);
    // TUpdateItem shares the base part with TServerItem, so the name carries over and its own Url
    // stays empty.
    TUpdateItem* update = updates.Add();
    update->Assign(*source);
    EXPECT_EQ(update->Name(), "n");
    EXPECT_TRUE(update->Url.isEmpty());
}

TEST(ServerInfoTest, UpdateItemsAssignAndCounts)
{
    TServerInfo info;
    // Two system items, one background item and one of a third type that neither count includes.
    const TutDownType types[] = {TutDownType::dtSystem, TutDownType::dtBackground, TutDownType::dtSystem,
                                 TutDownType::dtDownIfNeed};
    for (TutDownType type : types) {
        info.UpdateItems.Add()->DownType = type;
    }
    EXPECT_EQ(info.SystemUpdateCount(), 2);
    EXPECT_EQ(info.BackgroundUpdateCount(), 1);

    // Takes the item of the third type as source, so that copying it changes the type of the
    // target.
    TUpdateItem* source = info.UpdateItems.Items(3);
    source->Url = QStringLiteral("u");
    source->Code = QStringLiteral("c");
    source->Sha256 = QStringLiteral("s");
    source->Zip = true;
    source->Path = QStringLiteral("p");
    source->FileName = QStringLiteral("f");
    source->DownKind = TupDownKind::dkAlbum;
    source->SetEnable(false);
    TUpdateItem* target = info.UpdateItems.Items(0);
    target->Assign(*source);
    EXPECT_EQ(target->Url, QStringLiteral("u"));
    EXPECT_EQ(target->Code, QStringLiteral("c"));
    EXPECT_EQ(target->Sha256, QStringLiteral("s"));
    EXPECT_TRUE(target->Zip);
    EXPECT_EQ(target->Path, QStringLiteral("p"));
    EXPECT_EQ(target->FileName, QStringLiteral("f"));
    EXPECT_EQ(target->DownKind, TupDownKind::dkAlbum);
    EXPECT_EQ(target->DownType, TutDownType::dtDownIfNeed);
    EXPECT_FALSE(target->Enable());
    // Item 0 was dtSystem and is now dtDownIfNeed, so the count falls from 2 to 1. The change was
    // made through the item's pointer, so the count has to reflect the current types and not a
    // tally kept when items are added.
    EXPECT_EQ(info.SystemUpdateCount(), 1);
}

} // namespace
