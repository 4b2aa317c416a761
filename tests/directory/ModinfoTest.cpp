/*
 * Checks how TModinfo::Parse takes a mod information document apart: top-level members first, then
 * the texts of the first element of "modData". The order shows in the failures: text that is no
 * JSON object changes nothing, while a missing or mistyped "modData" is found after the top level
 * has been stored. An instance can be parsed into repeatedly, and what a later document does not
 * replace can stay from an earlier one. Texts are logged as they are read, after the document
 * itself.
 */
#include "directory/Modinfo.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// "urlsuffix" and "reviewVersion" are JSON numbers and "currVersion" is a decimal text, so both
// forms of an integer are covered. The second mod has its own id and srvlist, which would show up
// in the results if it overwrote the first.
const QString kFullDocument = QStringLiteral(R"({
  "resURL": "http://res.example/", "resVer": "v7", "refer": "ref", "urlsuffix": 3,
  "currVersion": "12", "reviewVersion": 4,
  "modData": [
    {"id": "m1", "name": "模组", "logo": "logo.png", "srvlist": "http://127.0.0.1/list.json",
     "operid": "op", "winURL": "http://win/", "noticeURL": "http://notice/", "homeURL": "http://home/",
     "helpURL": "http://help/"},
    {"id": "m2", "srvlist": "http://second/"}
  ]
})");

TEST(ModinfoTest, FreshInstanceIsEmpty)
{
    const TModinfo info;
    EXPECT_TRUE(info.srvlist().isEmpty());
    EXPECT_TRUE(info.resVer().isEmpty());
    EXPECT_EQ(info.urlsuffix(), 0);
    EXPECT_EQ(info.currVersion(), 0);
}

TEST(ModinfoTest, ReadsTopLevelAndOnlyTheFirstModWithItsLogLines)
{
    TModinfo info;
    LogCapture log;
    const DocumentResult result = info.Parse(kFullDocument);
    EXPECT_TRUE(result.Loaded()) << result.error.toStdString();

    EXPECT_EQ(info.resURL(), QStringLiteral("http://res.example/"));
    EXPECT_EQ(info.resVer(), QStringLiteral("v7"));
    EXPECT_EQ(info.refer(), QStringLiteral("ref"));
    EXPECT_EQ(info.urlsuffix(), 3);
    EXPECT_EQ(info.currVersion(), 12); // an integer given as a decimal text
    EXPECT_EQ(info.reviewVersion(), 4);
    EXPECT_EQ(info.id(), QStringLiteral("m1"));
    EXPECT_EQ(info.name(), QStringLiteral("模组"));
    EXPECT_EQ(info.logo(), QStringLiteral("logo.png"));
    EXPECT_EQ(info.srvlist(), QStringLiteral("http://127.0.0.1/list.json"));
    EXPECT_EQ(info.operid(), QStringLiteral("op"));
    EXPECT_EQ(info.winURL(), QStringLiteral("http://win/"));
    EXPECT_EQ(info.noticeURL(), QStringLiteral("http://notice/"));
    EXPECT_EQ(info.homeURL(), QStringLiteral("http://home/"));
    EXPECT_EQ(info.helpURL(), QStringLiteral("http://help/"));

    // Gives the order of the text members, with those of the mod after the top level. HasInOrder
    // is given no lines for the integers, so this list says nothing about them.
    const std::vector<std::string> expected = {
        "resURL http://res.example/",
        "resVer v7",
        "refer ref",
        "ModeItemAray.id m1",
        "ModeItemAray.name 模组",
        "ModeItemAray.logo logo.png",
        "ModeItemAray.srvlist http://127.0.0.1/list.json",
        "ModeItemAray.operid op",
        "ModeItemAray.winURL http://win/",
        "ModeItemAray.noticeURL http://notice/",
        "ModeItemAray.homeURL http://home/",
        "ModeItemAray.helpURL http://help/",
    };
    EXPECT_TRUE(log.HasInOrder(expected));
    EXPECT_EQ(log.IndexOf("{"), 0); // the whole document is logged first (its first line here)
}

TEST(ModinfoTest, KeysMatchExactlyAndMissingOnesReadEmpty)
{
    TModinfo info;
    // "ResURL" and "SrvList" differ from the real keys in case alone. "homeURL" is right and in
    // the same element, so an empty srvlist cannot come from the element being skipped.
    ASSERT_TRUE(info.Parse(QStringLiteral(R"({"ResURL":"x","modData":[{"SrvList":"y","homeURL":"h"}]})")).Loaded());
    EXPECT_TRUE(info.resURL().isEmpty());
    EXPECT_TRUE(info.srvlist().isEmpty());
    EXPECT_EQ(info.homeURL(), QStringLiteral("h"));
    EXPECT_EQ(info.urlsuffix(), 0);
}

TEST(ModinfoTest, EmptyModDataKeepsTheModTextsOfBefore)
{
    TModinfo info;
    ASSERT_TRUE(info.Parse(kFullDocument).Loaded());
    // An empty array is a valid "modData", so the load succeeds with no mod to read. A filled
    // srvlist() is therefore no proof that the last document named one.
    ASSERT_TRUE(info.Parse(QStringLiteral(R"({"resVer":"v8","modData":[]})")).Loaded());
    EXPECT_EQ(info.resVer(), QStringLiteral("v8"));
    EXPECT_EQ(info.srvlist(), QStringLiteral("http://127.0.0.1/list.json"));
}

TEST(ModinfoTest, MissingOrWrongModDataFailsAfterTheTopLevel)
{
    // The three ways to lack the array: no member, an object and a text.
    for (const QString& doc : {QStringLiteral(R"({"resVer":"v9"})"), QStringLiteral(R"({"resVer":"v9","modData":{}})"),
                               QStringLiteral(R"({"resVer":"v9","modData":"x"})")}) {
        // A new instance for each document, so "v9" below can come from this document alone.
        TModinfo info;
        LogCapture log;
        const DocumentResult result = info.Parse(doc);
        EXPECT_EQ(result.status, DocumentStatus::Incomplete) << doc.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        // Incomplete does not mean unchanged: the top-level values are already those of the failed
        // document.
        EXPECT_EQ(info.resVer(), QStringLiteral("v9"));
        EXPECT_TRUE(log.Has("resVer v9"));
        EXPECT_TRUE(log.HasContaining("modData"));
    }
}

TEST(ModinfoTest, EmptyOrNonObjectLeavesTheInstanceUnchanged)
{
    struct Case
    {
        QString text;
        DocumentStatus status;
    };
    // An array and a plain text are valid JSON, yet they give NotJson like the HTML page, because
    // the document has to be an object. The cut-off row carries the srvlist "x", which would be
    // visible below if the readable part were used.
    const Case cases[] = {
        {QString(), DocumentStatus::Empty},
        {QStringLiteral("<html>502 Bad Gateway</html>"), DocumentStatus::NotJson},
        {QStringLiteral("[1,2,3]"), DocumentStatus::NotJson},
        {QStringLiteral("\"text\""), DocumentStatus::NotJson},
        {QStringLiteral(R"({"modData":[{"srvlist":"x"}])"), DocumentStatus::NotJson}, // cut off
    };
    for (const Case& c : cases) {
        TModinfo info;
        // Fills the instance first, as an empty one could not show that the old values survive.
        ASSERT_TRUE(info.Parse(kFullDocument).Loaded());
        EXPECT_EQ(info.Parse(c.text).status, c.status) << c.text.toStdString();
        EXPECT_EQ(info.srvlist(), QStringLiteral("http://127.0.0.1/list.json"));
        EXPECT_EQ(info.resVer(), QStringLiteral("v7"));
    }
}

TEST(ModinfoTest, WrongTypesReadAsEmptyOrZeroAndNumbersAsText)
{
    TModinfo info;
    // The number 12 becomes the text "12", but an array or null becomes an empty text. For
    // integers nothing is rounded or cut: "abc", 1e30 and 2.5 each read as 0. The element 7 is no
    // object, so the mod texts are empty although the document loads.
    ASSERT_TRUE(info.Parse(QStringLiteral(R"({"resURL":[1],"resVer":12,"refer":null,"urlsuffix":"abc",
        "currVersion":1e30,"reviewVersion":2.5,"modData":[7]})"))
                    .Loaded());
    EXPECT_TRUE(info.resURL().isEmpty());
    EXPECT_EQ(info.resVer(), QStringLiteral("12"));
    EXPECT_TRUE(info.refer().isEmpty());
    EXPECT_EQ(info.urlsuffix(), 0);
    EXPECT_EQ(info.currVersion(), 0);
    EXPECT_EQ(info.reviewVersion(), 0);
    EXPECT_TRUE(info.srvlist().isEmpty());
}

} // namespace
