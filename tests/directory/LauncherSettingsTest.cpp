/*
 * Checks what the "launcher" member of a mod information document does to a TServerInfo. Each test
 * wraps a JSON text into a whole document, hands it to LoadModInfo and compares properties, the
 * update list and log lines with what the text says. A value that is refused leaves its property
 * at the default and gives a log line, while the other members still apply. To see those lines, a
 * LogCapture has to exist before the load.
 */
#include "common/LogCapture.h"
#include "directory/ServerInfo.h"

#include <gtest/gtest.h>

namespace {

// A mod information document whose "launcher" member is the given JSON text.
QString WithLauncher(const QString& launcher)
{
    // The "modData" array must be there, since a document without it counts as failed and its
    // settings are not taken. The text goes in for %1 without quotes, so it can be an object or,
    // as "[1]" below, some other JSON value.
    return QStringLiteral(R"({"resVer":"1","modData":[{"srvlist":"http://127.0.0.1/list.json"}],"launcher":%1})")
        .arg(launcher);
}

// Enumerations may come as a name or as a number: "ds800" and "dkAlbum" are names, while
// LoginVerKind 4 and the second item's DownKind 1 and DownType 2 are numbers.
TEST(LauncherSettingsTest, SetsPropertiesOfEveryTypeAndTheUpdateList)
{
    TServerInfo info;
    const DocumentResult result = info.LoadModInfo(WithLauncher(QStringLiteral(R"({
        "EnabledMini": true, "MiniURL": "https://mini/", "MaxClient": 5, "CreateShortCut": false,
        "DisplaySize": "ds800", "LoginVerKind": 4, "LoginVerURL": "https://ver/", "LoginVerMD5": "ab",
        "LoginVerSha256": "CD12", "ResFolder": "Res\\",
        "UpdateItems": [
            {"Url": "https://files/a.dat", "Code": "0123", "Sha256": "4567", "Zip": true, "Path": "$Data", "FileName": "a.dat",
             "DownKind": "dkAlbum", "DownType": "dtBackground", "Enable": false},
            {"FileName": "b.dat", "DownKind": 1, "DownType": 2}
        ]})")));
    ASSERT_TRUE(result.Loaded()) << result.error.toStdString();

    EXPECT_TRUE(info.EnabledMini);
    EXPECT_EQ(info.MiniURL, QStringLiteral("https://mini/"));
    EXPECT_EQ(info.MaxClient, 5);
    EXPECT_FALSE(info.CreateShortCut);
    EXPECT_EQ(info.DisplaySize, TDisplaySize::ds800);
    // The number 4 gives the same enumerator that the first update item below names as "dkAlbum".
    EXPECT_EQ(info.LoginVerKind, TupDownKind::dkAlbum);
    EXPECT_EQ(info.LoginVerURL, QStringLiteral("https://ver/"));
    EXPECT_EQ(info.LoginVerMD5, QStringLiteral("ab"));
    // The digest keeps the upper case it was written in.
    EXPECT_EQ(info.LoginVerSha256, QStringLiteral("CD12"));
    // The raw string holds two backslashes, which JSON reads as one; the ordinary literal here is
    // one backslash as well.
    EXPECT_EQ(info.ResFolder(), QStringLiteral("Res\\"));

    // Stops the test on a wrong count, because the pointers from Items(0) and Items(1) are
    // dereferenced next.
    ASSERT_EQ(info.UpdateItems.Count(), 2);
    const TUpdateItem* first = info.UpdateItems.Items(0);
    EXPECT_EQ(first->Url, QStringLiteral("https://files/a.dat"));
    EXPECT_EQ(first->Code, QStringLiteral("0123"));
    EXPECT_EQ(first->Sha256, QStringLiteral("4567"));
    EXPECT_TRUE(first->Zip);
    EXPECT_EQ(first->Path, QStringLiteral("$Data"));
    EXPECT_EQ(first->FileName, QStringLiteral("a.dat"));
    EXPECT_EQ(first->DownKind, TupDownKind::dkAlbum);
    EXPECT_EQ(first->DownType, TutDownType::dtBackground);
    EXPECT_FALSE(first->Enable());
    const TUpdateItem* second = info.UpdateItems.Items(1);
    EXPECT_EQ(second->DownKind, TupDownKind::dkBAIDUNetDisk);
    EXPECT_EQ(second->DownType, TutDownType::dtDownIfNeed);
    // The second item does not mention Enable, and a missing Enable means enabled.
    EXPECT_TRUE(second->Enable());
    EXPECT_EQ(info.BackgroundUpdateCount(), 1);
}

// A refused member must not take the rest of the object with it: FullScreen and the item "ok.dat"
// still come through among all the bad ones.
TEST(LauncherSettingsTest, UnknownAndMistypedMembersAreLoggedByNameAndTheRestApplies)
{
    TServerInfo info;
    LogCapture log;
    info.LoadModInfo(WithLauncher(QStringLiteral(R"({
        "MaxClient": 256, "ClientType": -1, "EnabledMini": "yes", "DisplaySize": "ds640", "LoginVerKind": 5,
        "Colour": 1, "ServerList": [], "MiniURL": 7, "FullScreen": true, "AssistantKind": 2.5,
        "UpdateItems": [{"FileName": "ok.dat", "Zip": 1, "Size": 3, "DownType": "dtLater"}, "not an item"]})")));
    // 256 is a whole number, yet it is refused as "wrong type" like a text would be. The default 3
    // stays; the value is neither cut nor wrapped to fit.
    EXPECT_EQ(info.MaxClient, 3);
    EXPECT_EQ(info.ClientType, 0);
    EXPECT_FALSE(info.EnabledMini);
    EXPECT_EQ(info.DisplaySize, TDisplaySize::ds1024);
    // 4 is accepted in the test above and 5 is not, so a number without an enumerator leaves the
    // default.
    EXPECT_EQ(info.LoginVerKind, TupDownKind::dkHttp);
    EXPECT_TRUE(info.MiniURL.isEmpty());
    // 2.5 is refused, not rounded to 2 or 3.
    EXPECT_EQ(info.AssistantKind, 0);
    EXPECT_TRUE(info.FullScreen);
    // The text "not an item" adds no element to the list, not even an empty one.
    ASSERT_EQ(info.UpdateItems.Count(), 1);
    EXPECT_EQ(info.UpdateItems.Items(0)->FileName, QStringLiteral("ok.dat"));
    // The number 1 does not stand for true.
    EXPECT_FALSE(info.UpdateItems.Items(0)->Zip);
    EXPECT_EQ(info.UpdateItems.Items(0)->DownType, TutDownType::dtSystem);

    // Members of an update item are logged with the position of their item in the JSON array,
    // counted from 0. "ServerList" counts as an unknown name, so the launcher object cannot set
    // it.
    for (const char* line : {
             "launcher 设置忽略 MaxClient: wrong type",
             "launcher 设置忽略 ClientType: wrong type",
             "launcher 设置忽略 EnabledMini: wrong type",
             "launcher 设置忽略 DisplaySize: wrong type",
             "launcher 设置忽略 LoginVerKind: wrong type",
             "launcher 设置忽略 Colour: unknown name",
             "launcher 设置忽略 ServerList: unknown name",
             "launcher 设置忽略 MiniURL: wrong type",
             "launcher 设置忽略 AssistantKind: wrong type",
             "launcher 设置忽略 UpdateItems[0].Zip: wrong type",
             "launcher 设置忽略 UpdateItems[0].Size: unknown name",
             "launcher 设置忽略 UpdateItems[0].DownType: wrong type",
             "launcher 设置忽略 UpdateItems[1]: wrong type",
         }) {
        EXPECT_TRUE(log.Has(line)) << line;
    }
}

TEST(LauncherSettingsTest, AppliesAfterClearAndOnlyWithAModDocument)
{
    TServerInfo info;
    info.Clear();
    info.LoadModInfo(WithLauncher(QStringLiteral(R"({"UpdateItems":[{"FileName":"a"}], "EnabledMini":true})")));
    ASSERT_EQ(info.UpdateItems.Count(), 1);
    // The next retrieval clears and reads again: the list is not doubled.
    info.Clear();
    info.LoadModInfo(WithLauncher(QStringLiteral(R"({"UpdateItems":[{"FileName":"a"}]})")));
    EXPECT_EQ(info.UpdateItems.Count(), 1);
    // The first document set this to true and the second does not mention it, so the old value
    // must not survive.
    EXPECT_FALSE(info.EnabledMini);

    // A document without "modData" counts as failed: its settings are not taken.
    TServerInfo failed;
    LogCapture log;
    failed.LoadModInfo(QStringLiteral(R"({"launcher":{"MaxClient":9}})"));
    EXPECT_EQ(failed.MaxClient, 3);
    TServerInfo notObject;
    notObject.LoadModInfo(WithLauncher(QStringLiteral("[1]")));
    // When the value as a whole is not an object, the line names "launcher" itself instead of a
    // member.
    EXPECT_TRUE(log.Has("launcher 设置忽略 launcher: wrong type"));
}

// Whole numbers outside 1 to 6 move to the nearer end, so 0 gives 1 and 1000 gives 6. Values of
// another type are not clamped but refused, which leaves the default 4.
TEST(LauncherSettingsTest, ParallelDownloadsIsClampedToOneToSixWithALogLine)
{
    EXPECT_EQ(TServerInfo().ParallelDownloads, 4);
    struct Case
    {
        const char* value;
        int expected;
        // The log line it gives; empty: none about ParallelDownloads.
        const char* line;
    };
    const Case cases[] = {
        {"1", 1, ""},
        {"6", 6, ""},
        {"3", 3, ""},
        {"0", 1, "launcher ParallelDownloads 0 超出 1-6，使用 1"},
        {"-5", 1, "launcher ParallelDownloads -5 超出 1-6，使用 1"},
        {"7", 6, "launcher ParallelDownloads 7 超出 1-6，使用 6"},
        {"1000", 6, "launcher ParallelDownloads 1000 超出 1-6，使用 6"},
        {"2.5", 4, "launcher 设置忽略 ParallelDownloads: wrong type"},
        {"\"5\"", 4, "launcher 设置忽略 ParallelDownloads: wrong type"},
        {"null", 4, "launcher 设置忽略 ParallelDownloads: wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new object for each row starts from the default again, so no row sees the value or the
        // log lines of the row before.
        TServerInfo info;
        LogCapture log;
        info.LoadModInfo(WithLauncher(QStringLiteral(R"({"ParallelDownloads": %1})").arg(QLatin1StringView(c.value))));
        EXPECT_EQ(info.ParallelDownloads, c.expected);
        if (*c.line != '\0') {
            EXPECT_TRUE(log.Has(c.line)) << c.line;
        } else {
            // Two lines could mention the property, one for clamping and one for refusing; a value
            // in range must give neither.
            EXPECT_FALSE(log.HasContaining("launcher ParallelDownloads"));
            EXPECT_FALSE(log.HasContaining("忽略 ParallelDownloads"));
        }
    }
}

} // namespace
