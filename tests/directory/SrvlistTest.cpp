/*
 * Feeds JSON texts to TSrvlist::InitServerLst and checks the groups, servers, status and log lines
 * that come out. Document wraps group and server objects into a whole text, and Layout turns the
 * loaded model into one string that shows which server landed in which group and under which host.
 * The load takes serverGroup, custom and serverData in that order and joins servers to groups by
 * tag. The later tests pin what the model still holds when a section is missing, the text is empty
 * or the JSON is broken.
 */
#include "directory/Srvlist.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// "name(host)" of every server of every group, groups separated by "|": one string shows the join.
std::string Layout(const TSrvlist& list)
{
    // A group's name and colon are written even when it holds no servers, so an empty group reads
    // "A:" and can't be mistaken for a missing one.
    std::string out;
    for (int g = 0; g < list.GroupCount(); ++g) {
        if (g > 0) {
            out += '|';
        }
        const TServerGroupItem* group = list.Group(g);
        out += group->name.toStdString() + ':';
        for (int s = 0; s < group->ServerCount(); ++s) {
            const TServerItem_JSON* server = group->Server(s);
            out += s > 0 ? "," : "";
            out += server->srvname.toStdString() + '(' + server->host.toStdString() + ')';
        }
    }
    return out;
}

// Takes the array elements without their brackets, so an empty string gives an empty array. The
// srvRoot set here is the suffix of the hosts derived for servers without srvip. Both texts go
// into one arg call, which fills the two markers in a single pass, so a percent marker inside the
// first text is not expanded.
QString Document(const QString& groups, const QString& servers)
{
    return QStringLiteral(R"({"srvRoot":"game.example","serverGroup":[%1],"custom":{"hideCopyright":1},
        "serverData":[%2]})")
        .arg(groups, servers);
}

// The input mixes numbers and texts on purpose: hideCopyright "3" must become the integer 3, and
// port 7100 must become the text "7100".
TEST(SrvlistTest, ReadsEveryFieldOfAServer)
{
    TSrvlist list;
    const QString doc = QStringLiteral(R"({"resURL":"r","sceneURL":"sc","gmResURL":"gm","resVer":"v","refer":"rf",
        "srvRoot":"root","serverGroup":[{"tag":2,"hide":1,"name":"电信区"}],"custom":{"hideCopyright":"3"},
        "serverData":[{"tag":2,"mainsrvid":9,"state":"1","srvip":"10.0.0.9","srvid":"S9","srvname":"九区",
          "port":7100,"beta":"b","urlsuffix":"u","name_color":"#fff"}]})");
    LogCapture log;
    ASSERT_TRUE(list.InitServerLst(doc).Loaded());
    EXPECT_TRUE(log.Has("InitServerLst Begin"));
    EXPECT_TRUE(log.Has("InitServerLst End"));

    EXPECT_EQ(list.resURL, QStringLiteral("r"));
    EXPECT_EQ(list.sceneURL, QStringLiteral("sc"));
    EXPECT_EQ(list.gmResURL, QStringLiteral("gm"));
    EXPECT_EQ(list.resVer, QStringLiteral("v"));
    EXPECT_EQ(list.refer, QStringLiteral("rf"));
    EXPECT_EQ(list.srvRoot, QStringLiteral("root"));
    EXPECT_EQ(list.hideCopyright, 3);
    ASSERT_EQ(list.GroupCount(), 1);
    const TServerGroupItem* group = list.Group(0);
    EXPECT_EQ(group->name, QStringLiteral("电信区"));
    EXPECT_EQ(group->tag, 2);
    EXPECT_EQ(group->hide, 1);
    ASSERT_EQ(group->ServerCount(), 1);
    const TServerItem_JSON* s = group->Server(0);
    EXPECT_EQ(s->host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s->srvid, QStringLiteral("S9"));
    EXPECT_EQ(s->srvname, QStringLiteral("九区"));
    EXPECT_EQ(s->port, QStringLiteral("7100")); // a number is read as its decimal text
    EXPECT_EQ(s->beta, QStringLiteral("b"));
    EXPECT_EQ(s->state, QStringLiteral("1"));
    EXPECT_EQ(s->urlsuffix, QStringLiteral("u"));
    EXPECT_EQ(s->name_color, QStringLiteral("#fff"));
    EXPECT_EQ(s->mainsrvid, 9);
    EXPECT_EQ(s->tag, 2);
    EXPECT_FALSE(s->selected);
    EXPECT_EQ(group->Server(1), nullptr);
    EXPECT_EQ(group->Server(-1), nullptr);
    EXPECT_EQ(list.Group(1), nullptr);
    EXPECT_EQ(list.Group(-1), nullptr);
}

TEST(SrvlistTest, JoinOfGroupsAndTags)
{
    struct Case
    {
        const char* what;
        QString groups;
        QString servers;
        std::string layout;
    };
    // Trace of the last case: the group element 3 has no keys, so it becomes a group with tag 0
    // and an empty name. "x" and null become servers with tag 0, mainsrvid 0 and no srvip, so both
    // join that group as "(s0-game.example)". The object with tag 1 goes to A.
    const Case cases[] = {
        {"servers keep document order within their group, groups keep theirs",
         QStringLiteral(R"({"tag":2,"name":"B"},{"tag":1,"name":"A"})"),
         QStringLiteral(R"({"tag":1,"srvname":"a1","srvip":"h1"},{"tag":2,"srvname":"b1","srvip":"h2"},
                           {"tag":1,"srvname":"a2","srvip":"h3"})"),
         "B:b1(h2)|A:a1(h1),a2(h3)"},
        {"two groups with one tag both get every server of it",
         QStringLiteral(R"({"tag":1,"name":"A"},{"tag":1,"name":"A2"})"),
         QStringLiteral(R"({"tag":1,"srvname":"x","srvip":"h"})"), "A:x(h)|A2:x(h)"},
        {"a tag without a group drops the server", QStringLiteral(R"({"tag":1,"name":"A"})"),
         QStringLiteral(R"({"tag":3,"srvname":"lost","srvip":"h"},{"tag":"1","srvname":"kept","srvip":"h"})"),
         "A:kept(h)"},
        {"state 5 is hidden, as a number or a text", QStringLiteral(R"({"tag":1,"name":"A"})"),
         QStringLiteral(R"({"tag":1,"state":5,"srvname":"h1"},{"tag":1,"state":"5","srvname":"h2"},
                           {"tag":1,"state":4,"srvname":"shown","srvip":"h"})"),
         "A:shown(h)"},
        {"no srvip or an empty one: s<mainsrvid>-<srvRoot>", QStringLiteral(R"({"tag":1,"name":"A"})"),
         QStringLiteral(
             R"({"tag":1,"mainsrvid":7,"srvname":"n1"},{"tag":1,"mainsrvid":"12","srvip":"","srvname":"n2"})"),
         "A:n1(s7-game.example),n2(s12-game.example)"},
        {"an empty group array lists nothing", QString(), QStringLiteral(R"({"tag":0,"srvname":"x"})"), ""},
        {"a group without tag has tag 0 and takes the servers without tag", QStringLiteral(R"({"name":"Z"})"),
         QStringLiteral(R"({"srvname":"x"},{"tag":1,"srvname":"y"})"), "Z:x(s0-game.example)"},
        {"elements that are not objects read as objects without keys", QStringLiteral(R"(3,{"tag":1,"name":"A"})"),
         QStringLiteral(R"("x",null,{"tag":1,"srvname":"y","srvip":"h"})"),
         ":(s0-game.example),(s0-game.example)|A:y(h)"},
    };
    for (const Case& c : cases) {
        TSrvlist list;
        ASSERT_TRUE(list.InitServerLst(Document(c.groups, c.servers)).Loaded()) << c.what;
        EXPECT_EQ(Layout(list), c.layout) << c.what;
    }
}

// Key names are case-sensitive. "Tag" is ignored, so the group has tag 0 and takes the server with
// tag 0; had it been read as 1, the server would be dropped and the layout would be "A:".
// "SrvName" is ignored too, which leaves the name before "(h)" empty.
TEST(SrvlistTest, KeysMatchExactly)
{
    TSrvlist list;
    ASSERT_TRUE(list.InitServerLst(Document(QStringLiteral(R"({"Tag":1,"name":"A"})"),
                                            QStringLiteral(R"({"tag":0,"SrvName":"x","srvip":"h"})")))
                    .Loaded());
    EXPECT_EQ(Layout(list), "A:(h)");
}

// A section of the wrong JSON type counts as missing: an object for serverGroup or an array for
// custom stops the load just as an absent key does.
TEST(SrvlistTest, MissingSectionsStopAtTheirStepAndKeepTheGroupsRead)
{
    struct Case
    {
        QString doc;
        int groups;
        // Stays 0 when the load stops at or before custom. The last case gets as far as
        // serverData, so its 4 is already stored.
        int hideCopyright;
        const char* missing;
    };
    const Case cases[] = {
        {QStringLiteral(R"({"srvRoot":"r","custom":{},"serverData":[]})"), 0, 0, "serverGroup"},
        {QStringLiteral(R"({"serverGroup":{"tag":1},"custom":{},"serverData":[]})"), 0, 0, "serverGroup"},
        {QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"serverData":[{"tag":1}]})"), 1, 0, "custom"},
        {QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":[],"serverData":[{"tag":1}]})"), 1, 0,
         "custom"},
        {QStringLiteral(R"({"serverGroup":[{"tag":1,"name":"A"},{"tag":2}],"custom":{"hideCopyright":4}})"), 2, 4,
         "serverData"},
    };
    for (const Case& c : cases) {
        TSrvlist list;
        LogCapture log;
        const DocumentResult result = list.InitServerLst(c.doc);
        EXPECT_EQ(result.status, DocumentStatus::Incomplete) << c.doc.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1StringView(c.missing))) << result.error.toStdString();
        ASSERT_EQ(list.GroupCount(), c.groups) << c.doc.toStdString();
        for (int g = 0; g < list.GroupCount(); ++g) {
            // Two of the cases hold a server whose tag matches the group, so a count of 0 shows
            // that the join was not reached.
            EXPECT_EQ(list.Group(g)->ServerCount(), 0);
        }
        EXPECT_EQ(list.hideCopyright, c.hideCopyright);
        EXPECT_FALSE(log.Has("InitServerLst End"));
        EXPECT_TRUE(log.HasContaining(c.missing));
    }
}

TEST(SrvlistTest, EmptyTextKeepsTheModelAndBrokenTextEmptiesIt)
{
    const QString good = Document(QStringLiteral(R"({"tag":1,"name":"A"})"), QStringLiteral(R"({"tag":1})"));
    TSrvlist list;
    ASSERT_TRUE(list.InitServerLst(good).Loaded());

    // The empty text is turned away before the model is cleared, so the group of the good load is
    // still there.
    EXPECT_EQ(list.InitServerLst(QString()).status, DocumentStatus::Empty);
    EXPECT_EQ(list.GroupCount(), 1);

    // Created after the good load, whose End line would otherwise break the check below that no
    // End was logged.
    LogCapture log;
    EXPECT_EQ(list.InitServerLst(QStringLiteral("{\"serverGroup\": [")).status, DocumentStatus::NotJson);
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_TRUE(log.Has("InitServerLst Begin"));
    EXPECT_FALSE(log.Has("InitServerLst End"));
    EXPECT_TRUE(log.HasContaining("InitServerLst 无效"));
}

// Odd values neither fail the load nor drop the server. Text fields take a string unchanged and a
// number as decimal text, so 2.0 becomes "2" and 7000.5 keeps its fraction. 1e40 does not fit an
// integer and gives 0, and an array in place of a text gives an empty name.
TEST(SrvlistTest, ValuesComeAsTheyAre)
{
    TSrvlist list;
    ASSERT_TRUE(list.InitServerLst(Document(QStringLiteral(R"({"tag":1,"name":"A"})"),
                                            QStringLiteral(R"({"tag":1,"port":"70a0","state":"abc","mainsrvid":1e40,
                                                 "srvname":["x"],"srvip":"h"},
                                                {"tag":1,"port":7000.5,"state":2.0,"srvip":"h"})")))
                    .Loaded());
    ASSERT_EQ(list.Group(0)->ServerCount(), 2);
    const TServerItem_JSON* first = list.Group(0)->Server(0);
    EXPECT_EQ(first->port, QStringLiteral("70a0"));
    EXPECT_EQ(first->state, QStringLiteral("abc"));
    EXPECT_EQ(first->mainsrvid, 0);
    EXPECT_TRUE(first->srvname.isEmpty());
    const TServerItem_JSON* second = list.Group(0)->Server(1);
    EXPECT_EQ(second->port, QStringLiteral("7000.5"));
    EXPECT_EQ(second->state, QStringLiteral("2"));
}

} // namespace
