/*
 * Feeds malformed, mistyped and oversized JSON to the two loaders of TServerInfo and checks the
 * returned status, the log and what is left in the model. One table of documents drives the first
 * two tests, which build a new TServerInfo and LogCapture for each row, so no row depends on an
 * earlier one. The other tests pin down the exact parser message and the limits of 32-bit numbers.
 * The log capture has to exist before the load, since the checks read the lines that the load
 * writes.
 */
#include "common/LogCapture.h"
#include "directory/ServerInfo.h"

#include <gtest/gtest.h>

namespace {

// Whatever an operator's server sends, loading it ends in a failure status or a plain result, leaves
// a log line and keeps the model usable.
struct BadDocument
{
    const char* what;
    QString text;
    DocumentStatus listStatus; // as a server list
    // Growth of ServerList over the item the test puts there first. It can be 0 for a document
    // that loads, when none of its servers is usable.
    int serversAdded;
    DocumentStatus modStatus; // as mod information
};

QString Repeat(int count, char16_t c)
{
    return QString(count, QChar(c));
}

// Each row carries the result for both loaders, because the same text is given to both. Incomplete
// is for valid JSON whose sections are missing or of the wrong type, while wrong types inside a
// section still give Loaded and merely add no server.
std::vector<BadDocument> BadDocuments()
{
    // Holds the sections of a server list and of mod information at once, so it loads either way.
    // The group and the server share tag 1, and port and state are decimal texts, which is why one
    // server is added.
    QString hugeValue =
        QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":{},"serverData":[{"tag":1,"srvname":")");
    hugeValue += Repeat(50 * 1024 * 1024, u'x');
    hugeValue += QStringLiteral(R"(","port":"1","state":"1"}],"modData":[{"srvlist":"s"}]})");
    using S = DocumentStatus;
    // The binary row passes its length of 8, since the text starts with a zero byte and would
    // otherwise end there. In the row beyond 32 bits the server is dropped for its port of 1e300,
    // while 1e400 fits no double and fails the whole parse.
    return {
        {"not JSON", QStringLiteral("<html><h1>500 Internal Server Error</h1></html>"), S::NotJson, 0, S::NotJson},
        {"binary", QString::fromLatin1(QByteArray("\x00\x01\xFF{\"a\":", 8)), S::NotJson, 0, S::NotJson},
        {"cut off", QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":{},"serverData":[{"tag":1,)"),
         S::NotJson, 0, S::NotJson},
        {"sections of the wrong type",
         QStringLiteral(R"({"serverGroup":"A","custom":7,"serverData":{"tag":1},"modData":"x"})"), S::Incomplete, 0,
         S::Incomplete},
        {"elements and values of the wrong type", QStringLiteral(R"({"serverGroup":[[1],true,null],
            "custom":{"hideCopyright":[]},"serverData":[[1],"s",{"tag":true,"port":{},"state":[5]}],
            "modData":[[],{}]})"),
         S::Loaded, 0, S::Loaded},
        {"numbers beyond 32 bits", QStringLiteral(R"({"serverGroup":[{"tag":1e300,"hide":-1e300,"name":1e308}],
            "custom":{"hideCopyright":1e20},"serverData":[{"tag":99999999999999999999999,"port":1e300,"state":1,
            "mainsrvid":123456789012345678901234567890,"srvip":"h"}],"urlsuffix":1e300,"modData":[{"srvlist":1e300}]})"),
         S::Loaded, 0, S::Loaded},
        {"numbers beyond any double", QStringLiteral(R"({"serverGroup":[{"tag":1e400}],"modData":[{"id":-1e999}]})"),
         S::NotJson, 0, S::NotJson},
        {"deep nesting", Repeat(200000, u'[') + Repeat(200000, u']'), S::NotJson, 0, S::NotJson},
        {"deep nesting inside a value",
         QStringLiteral(R"({"serverGroup":[{"tag":1,"name":)") + Repeat(5000, u'[') + Repeat(5000, u']') +
             QStringLiteral(R"(}],"custom":{},"serverData":[],"modData":[]})"),
         S::NotJson, 0, S::NotJson},
        // Big but well formed: it loads (the download caps answers at 64 MiB).
        {"50 MB of text in one value", hugeValue, S::Loaded, 1, S::Loaded},
        {"50 MB of garbage", Repeat(50 * 1024 * 1024, u'{'), S::NotJson, 0, S::NotJson},
    };
}

// A list that yields exactly one server, loaded after each bad document to show that the object
// still works.
const QString kGoodList = QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":{},
    "serverData":[{"tag":1,"srvip":"h","port":"1","state":"1"}]})");

TEST(BadDocumentTest, TheServerListLoaderSurvivesAndSaysSo)
{
    for (const BadDocument& doc : BadDocuments()) {
        SCOPED_TRACE(doc.what);
        TServerInfo info;
        // Stands for servers from an earlier load: a bad document must neither remove this item
        // nor move it from index 0.
        info.ServerList.Add()->DisplayName = QStringLiteral("before");
        LogCapture log;
        const DocumentResult result = info.LoadServerListFromString(doc.text);
        EXPECT_EQ(result.status, doc.listStatus);
        // The error text is empty exactly when the document loaded, so callers can test either
        // one.
        EXPECT_EQ(result.error.isEmpty(), result.Loaded());
        if (!result.Loaded()) {
            EXPECT_TRUE(log.HasContaining("InitServerLst 无效"));
        }
        EXPECT_EQ(info.ServerList.Count(), 1 + doc.serversAdded);
        EXPECT_EQ(info.ServerList.Items(0)->DisplayName, QStringLiteral("before"));
        // The limit is 1 MiB a line, so a 50 MB document logged whole on one line would fail here.
        for (const std::string& line : log.Stop()) {
            EXPECT_LT(line.size(), 1024u * 1024u);
        }

        // Without Clear() the count below would include "before" and the servers this document
        // added, as loads append.
        info.Clear();
        EXPECT_TRUE(info.LoadServerListFromString(kGoodList).Loaded());
        EXPECT_EQ(info.ServerList.Count(), 1);
    }
}

TEST(BadDocumentTest, TheModInfoLoaderSurvivesAndSaysSo)
{
    for (const BadDocument& doc : BadDocuments()) {
        SCOPED_TRACE(doc.what);
        TServerInfo info;
        LogCapture log;
        const DocumentResult result = info.LoadModInfo(doc.text);
        EXPECT_EQ(result.status, doc.modStatus);
        if (!result.Loaded()) {
            EXPECT_TRUE(log.HasContaining("ModInfo 无效"));
        }
        // A huge document is logged in part only.
        for (const std::string& line : log.Stop()) {
            EXPECT_LT(line.size(), 1024u * 1024u);
        }
    }
}

TEST(BadDocumentTest, BrokenJsonIsLoggedWithTheParsersReasonAndPosition)
{
    // A stray comma before the closing brace, as a document edited by hand can have it.
    const QString text = QStringLiteral("{\n  \"serverGroup\": [],\n  \"modData\": [{\"id\": \"模组\"}],\n}\n");
    // The offset counts UTF-8 bytes: the first three lines take 2 + 21 + 33 = 56, the brace is
    // byte 56 and the parser stops after it, at 57. The two Chinese characters count as six bytes.
    const std::string reason = "object is missing after a comma at line 4, column 2 (offset 57)";
    TServerInfo info;
    LogCapture log;
    EXPECT_EQ(info.LoadServerListFromString(text).error.toStdString(), reason);
    EXPECT_EQ(info.LoadModInfo(text).error.toStdString(), reason);
    EXPECT_TRUE(log.Has("InitServerLst 无效: " + reason));
    EXPECT_TRUE(log.Has("ModInfo 无效: " + reason));
}

TEST(BadDocumentTest, NumbersBeyond32BitsAreNoNumbersOfOurs)
{
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give tag 1 and put the first server
    // into group B. The ports 99999999999 and 2147483648 drop their servers whether written as
    // number or text, and 2147483647 is the largest that passes.
    TServerInfo info;
    ASSERT_TRUE(info.LoadServerListFromString(QStringLiteral(R"({"serverGroup":[{"tag":4294967297,"name":"A"},
            {"tag":1,"name":"B"}],"custom":{},"serverData":[
            {"tag":4294967297,"srvip":"h","port":"1","state":"1"},
            {"tag":1,"srvip":"h","port":99999999999,"state":"1"},
            {"tag":1,"srvip":"h","port":"2147483648","state":"1"},
            {"tag":1,"srvip":"h","port":"2147483647","state":"-2147483648"}]})"))
                    .Loaded());
    // A tag beyond 32 bits reads as 0 (so both the group and the server have tag 0); a port beyond 32
    // bits is not a decimal integer of ours.
    ASSERT_EQ(info.ServerList.Count(), 2);
    EXPECT_EQ(info.ServerList.Items(0)->GroupName, QStringLiteral("A"));
    EXPECT_EQ(info.ServerList.Items(1)->Port, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the negated literal
    // would have a wider type.
    EXPECT_EQ(info.ServerList.Items(1)->State, -2147483647 - 1);
}

} // namespace
