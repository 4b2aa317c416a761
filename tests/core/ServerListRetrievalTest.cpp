/*
 * Runs TServerListRetrieval against local HTTP servers and checks what reaches its host: statuses,
 * settings, servers and the filled tree. A check asks up to three addresses in turn for the mod
 * information and answers its callback; after a success the server list is downloaded in the
 * background and ends with ServerListDone. A test therefore waits twice, with Check and then with
 * WaitForLists. The fixture's host and its record of finished lists serve every retrieval a test
 * makes with MakeRetrieval, so loops either clear them or count on. The later tests replace nginx
 * with servers that stall, send too much or redirect badly, and end with signed documents.
 */
#include "core/ServerListRetrieval.h"

#include "common/EventWait.h"
#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/ResidentMemory.h"
#include "common/ServerListDocument.h"
#include "common/SilentServer.h"
#include "core/RecordingDirectoryHost.h"
#include "net/SignedDocumentCall.h"
#include "peers/HostileHttpAnswer.h"
#include "platform/AnsiCodePage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The tests compare these texts whole and in order. A failure status names the address that is
// tried next, so a run in which each address fails shows the first three and then kNoList.
const QString kMainFailed = QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表");
const QString kBackup1Failed = QStringLiteral("获取1号备用服务器列表信息失败,正在尝试获取2号备用列表");
const QString kAllFailed = QStringLiteral("无法获取服务器列表...");
const QString kNoList = QStringLiteral("获取登陆器列表失败...");
const QString kModListDone = QStringLiteral("更新登陆器列表完成...");
const QString kListRequested = QStringLiteral("开始请求服务器列表信息");
const QString kListDone = QStringLiteral("服务器列表信息获取完毕");

// The mod information that the operator writes on Windows: in the ANSI code page.
QByteArray ModInfoDocument(const QString& srvlist, const QString& name = QStringLiteral("测试模组"))
{
    // One mod, with %1 for its name and %2 for the address of its server list. Both are filled in
    // by a single arg call, so a percent sequence inside the name or the address is not taken for
    // a placeholder. An empty srvlist gives a document that has modData but leads to no list.
    const QString doc = QStringLiteral(R"({"resURL":"","resVer":"3","refer":"","urlsuffix":0,"currVersion":1,
        "reviewVersion":0,"modData":[{"id":"1","name":"%1","logo":"","srvlist":"%2","operid":"9","winURL":"",
        "noticeURL":"http://notice.test/","homeURL":"http://home.test/","helpURL":"http://help.test/"}]})")
                            .arg(name, srvlist);
    const std::string ansi = platform::Utf8ToAnsi(doc.toStdString());
    return QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

// The retrieval is a local of each test, so it is destroyed before the host and the vectors here
// that its callbacks write to. Keep it that way when adding tests: a retrieval that outlived the
// fixture's members would report into freed memory.
class ServerListRetrievalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two groups of three servers: the 6 servers that most tests below expect.
        nginx_.WriteFile("list.json", MakeServerListDocument(2, 3));
        nginx_.WriteFile("mod.json", ModInfoDocument(nginx_.Url(QStringLiteral("/list.json"))));
    }

    // Gives a retrieval that uses host_ for both of its host arguments and records each finished
    // list in done_. The addresses are captured by value because the retrieval asks for them
    // later, when this call has returned.
    std::unique_ptr<TServerListRetrieval> MakeRetrieval(ServerListAddresses addresses)
    {
        auto retrieval = std::make_unique<TServerListRetrieval>(host_, host_, [addresses] { return addresses; });
        // Shorter than the 20 s of WaitForLists, so a stalled list download ends as a failure of
        // its own before the test stops waiting.
        retrieval->SetTransferTimeout(10s);
        QObject::connect(retrieval.get(), &TServerListRetrieval::ServerListDone,
                         [this](bool loaded) { done_.push_back(loaded); });
        return retrieval;
    }

    // Runs a check to its end; what it answered. The statuses shown up to its end are kept, since the
    // server list download's own follow at once.
    bool Check(TServerListRetrieval& retrieval)
    {
        // Empty until the callback comes, which keeps an answer of false apart from no answer at
        // all. Without an answer the wait fails the test and the result is false.
        std::optional<bool> loaded;
        EXPECT_TRUE(retrieval.CheckServerInfo([this, &loaded](bool result) {
            loaded = result;
            checkStatuses_ = host_.StatusTexts();
        }));
        EXPECT_TRUE(WaitFor([&loaded] { return loaded.has_value(); }, 30s));
        return loaded.value_or(false);
    }

    // Counts the entries of done_ since it was last cleared. A test that does not clear it must
    // ask for one more each time, or the wait is over at once on an old result.
    bool WaitForLists(size_t count)
    {
        return WaitFor([&] { return done_.size() >= count; }, 20s);
    }

    // An address on which nothing listens.
    QString DeadUrl() const
    {
        // Port 0 lets the system pick a free port. The address is built while the probe still
        // listens, and the port is closed again when the probe goes at the return, so a connection
        // to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("http://127.0.0.1:%1/mod.json").arg(probe.serverPort());
    }

    NginxServer nginx_;
    RecordingDirectoryHost host_;
    // One entry per ServerListDone, in order: true when the list was loaded.
    std::vector<bool> done_;
    // The statuses at the moment the check answered, without those that the list download adds
    // afterwards.
    std::vector<QString> checkStatuses_;
};

TEST_F(ServerListRetrievalTest, MainAddressLoadsModInfoThenTheListInTheBackground)
{
    auto retrieval = MakeRetrieval({nginx_.Url(QStringLiteral("/mod.json")), QString(), QString()});
    // Values unlike the directory's defaults, so that their replacement shows: 1 must become 0 and
    // 1600 must become 1024.
    host_.options.NewInterface = 1;
    host_.options.ScreenWidth = 1600;
    host_.onLoadSetting = [this] { host_.options.Do3D = 0; }; // the settings file wins over the defaults
    LogCapture log;
    ASSERT_TRUE(Check(*retrieval));
    EXPECT_EQ(host_.info.Modinfo.name(), QStringLiteral("测试模组")); // read in the ANSI code page
    EXPECT_EQ(host_.info.HomeURL, QStringLiteral("http://home.test/"));
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_TRUE(done_[0]);

    EXPECT_EQ(host_.StatusTexts(), (std::vector<QString>{kModListDone, kListRequested, kListDone}));
    EXPECT_EQ(host_.statuses.back().first, TStatusLevel::Normal);
    // Index 0 lies in the first group and index 5 is the last of the 2 x 3 servers, so the two
    // ends of the list are checked.
    ASSERT_EQ(host_.info.ServerList.Count(), 6);
    EXPECT_EQ(host_.info.ServerList.Items(0)->GroupName, QStringLiteral("第1大区"));
    EXPECT_EQ(host_.info.ServerList.Items(5)->DisplayName, QStringLiteral("服务器5"));
    EXPECT_EQ(host_.fillTreeCalls, 1);
    // The tree is filled once, when the whole list is in. Filling it per group or before the end
    // would give a higher count or fewer than 6 servers.
    EXPECT_EQ(host_.serversWhenFilled, 6);
    EXPECT_TRUE(host_.settingsReadBeforeFill);
    // Display defaults of the directory, then the settings file.
    EXPECT_EQ(host_.options.NewInterface, 0);
    EXPECT_EQ(host_.options.ScreenWidth, 1024);
    EXPECT_EQ(host_.options.ScreenHeight, 768);
    EXPECT_EQ(host_.options.FullScreen, 0);
    EXPECT_EQ(host_.options.VBlank, 1);
    EXPECT_EQ(host_.options.Do3D, 0);

    // The order of the two stages: the addresses are logged before the mod information has led to
    // the list's address. The backup lines have empty brackets because this test gives no backups.
    const std::vector<std::string> lines = {"CheckServerInfo 3",
                                            "CheckServerInfo 5",
                                            "AExecutableStructure.ServerListURL(" +
                                                nginx_.Url(QStringLiteral("/mod.json")).toStdString() + ")",
                                            "AExecutableStructure.ServerListURL2()",
                                            "AExecutableStructure.ServerListURL3()",
                                            "DownLoadSrvList " + nginx_.Url(QStringLiteral("/list.json")).toStdString(),
                                            "登陆器列表 " + nginx_.Url(QStringLiteral("/list.json")).toStdString(),
                                            "LoadServerListFromString End"};
    EXPECT_TRUE(log.HasInOrder(lines));
    for (const char* step : {" 开始获取 Mod 列表", " 请求 Mod 列表", " 处理 Mod 列表", " 准备下载 Server 列表",
                             " 读取 Mod 列表", " 请求 Server 列表", " 读取 Server 列表", " 载入服务器信息-字符串"}) {
        EXPECT_TRUE(log.HasContaining(step)) << step;
    }

    // The mod information request: the browser's user agent and no cache; the list request: Qt's own.
    const std::string access = nginx_.AccessLog();
    EXPECT_NE(access.find("GET /mod.json 200 ua=\"Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0\" "
                          "cache=\"no-cache\" pragma=\"no-cache\""),
              std::string::npos)
        << access;
    EXPECT_NE(access.find("GET /list.json 200"), std::string::npos) << access;
}

// The mod information is read as UTF-8 when its bytes are UTF-8 (what the update list tool writes), else in
// the ANSI code page (an editor on Chinese Windows); what the web server declares does not decide it.
TEST_F(ServerListRetrievalTest, TheModInfoIsReadAsUtf8WhenItIsUtf8AndInTheAnsiCodePageOtherwise)
{
    const QString name = QStringLiteral("奥德拉 地图资源");
    const QByteArray ansi = ModInfoDocument(nginx_.Url(QStringLiteral("/list.json")), name);
    // Made from the ANSI bytes, so both bodies hold the same document and differ in nothing but
    // the encoding.
    const QByteArray utf8 = QString::fromStdString(platform::AnsiToUtf8(ansi.toStdString())).toUtf8();
    // With equal bytes the cases below could not tell one way of reading from the other.
    ASSERT_NE(utf8, ansi);
    const struct
    {
        const char* file; // *.gbk.json and *.utf8.json are served with that charset
        QByteArray body;
    } cases[] = {
        {"mod-utf8.json", utf8}, {"mod-bom.json", "\xEF\xBB\xBF" + utf8},    {"mod-utf8-declared-gbk.gbk.json", utf8},
        {"mod-ansi.json", ansi}, {"mod-ansi-declared-utf8.utf8.json", ansi},
    };
    // done_ is not cleared between the cases, so the number of lists to wait for grows with each,
    // from 1 to 5.
    size_t lists = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        nginx_.WriteFile(c.file, c.body);
        auto retrieval =
            MakeRetrieval({nginx_.Url(QStringLiteral("/") + QString::fromUtf8(c.file)), QString(), QString()});
        ASSERT_TRUE(Check(*retrieval));
        EXPECT_EQ(host_.info.Modinfo.name(), name);
        EXPECT_EQ(host_.info.HomeURL, QStringLiteral("http://home.test/"));
        // The list's own download ends before the next retrieval starts.
        ASSERT_TRUE(WaitForLists(++lists));
    }
}

TEST_F(ServerListRetrievalTest, FallsBackThroughTheBackupsWithItsStatuses)
{
    // Valid JSON with an unknown key in place of modData, so this case fails by its content and
    // not by its syntax.
    nginx_.WriteFile("nomoddata.json", QByteArray(R"({"resVer":"1","mods":[]})"));
    nginx_.WriteFile("nosrvlist.json", ModInfoDocument(QString()));
    nginx_.WriteFile("notjson.json", QByteArray("<html><body>Welcome to nginx!</body></html>"));
    nginx_.WriteFile("empty.json", QByteArray());
    nginx_.WriteFile("模组 信息.json", ModInfoDocument(nginx_.Url(QStringLiteral("/list.json"))));
    const QString good = nginx_.Url(QStringLiteral("/mod.json"));
    const QString missing = nginx_.Url(QStringLiteral("/status/404"));
    struct Case
    {
        const char* what;
        ServerListAddresses addresses;
        bool result;
        std::vector<QString> statuses; // until the mod information is settled
        // Includes the list download that follows a success: a 404, the backup and the list make
        // 3. An address where nothing listens counts as a request, so 500, dead, good and the list
        // make 4. An empty backup is not requested, though its status is still shown, which leaves
        // 1 when both are empty. A followed redirect adds nothing: the mod information and the
        // list make 2.
        int requests;
    };
    // The last case sets the limit of the fallback. Its mod information was accepted, so the two
    // good backups are not asked, and the missing list address ends the check with kNoList alone.
    const Case cases[] = {
        {"main answers 404, first backup works", {missing, good, QString()}, true, {kMainFailed, kModListDone}, 3},
        {"main and first backup fail, second works",
         {nginx_.Url(QStringLiteral("/status/500")), DeadUrl(), good},
         true,
         {kMainFailed, kBackup1Failed, kModListDone},
         4},
        {"all three fail",
         {missing, DeadUrl(), nginx_.Url(QStringLiteral("/status/503"))},
         false,
         {kMainFailed, kBackup1Failed, kAllFailed, kNoList},
         3},
        {"main fails and both backups are empty",
         {missing, QString(), QString()},
         false,
         {kMainFailed, kBackup1Failed, kAllFailed, kNoList},
         1},
        {"modData missing counts as a failure",
         {nginx_.Url(QStringLiteral("/nomoddata.json")), good, QString()},
         true,
         {kMainFailed, kModListDone},
         3},
        {"an answer that is no JSON counts as a failure",
         {nginx_.Url(QStringLiteral("/notjson.json")), good, QString()},
         true,
         {kMainFailed, kModListDone},
         3},
        {"an empty answer counts as a failure",
         {nginx_.Url(QStringLiteral("/empty.json")), good, QString()},
         true,
         {kMainFailed, kModListDone},
         3},
        {"\"Local\" is an address, not the local list",
         {QStringLiteral("Local"), good, QString()},
         true,
         {kMainFailed, kModListDone},
         3},
        {"an address with a Chinese file name",
         {nginx_.Url(QStringLiteral("/模组 信息.json")), QString(), QString()},
         true,
         {kModListDone},
         2},
        {"a redirect is followed",
         {nginx_.Url(QStringLiteral("/redirect/mod.json")), QString(), QString()},
         true,
         {kModListDone},
         2},
        {"a redirect loop fails",
         {nginx_.Url(QStringLiteral("/redirect-loop/")), good, QString()},
         true,
         {kMainFailed, kModListDone},
         3},
        {"a mod information without srvlist: no fallback, no list",
         {nginx_.Url(QStringLiteral("/nosrvlist.json")), good, good},
         false,
         {kNoList},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host is shared by the cases. Lists add up unless they are cleared, so a second
        // success would otherwise count 12 servers instead of 6.
        host_.statuses.clear();
        host_.info.Clear();
        host_.info.Modinfo = TModinfo();
        done_.clear();
        auto retrieval = MakeRetrieval(c.addresses);
        EXPECT_EQ(Check(*retrieval), c.result);
        EXPECT_EQ(checkStatuses_, c.statuses);
        // After a success the list download may already have added statuses of its own, so the
        // level of the last one is checked and not its text.
        EXPECT_EQ(host_.statuses.back().first, c.result ? TStatusLevel::Normal : TStatusLevel::Error);
        if (c.result) {
            ASSERT_TRUE(WaitForLists(1));
            EXPECT_EQ(host_.info.ServerList.Count(), 6);
        }
        // Read after the list has ended, so that its request is in the count.
        EXPECT_EQ(retrieval->RequestCount(), c.requests);
    }
}

TEST_F(ServerListRetrievalTest, LocalOrNoAddressShowsTheLocalTestServersWithoutNetwork)
{
    for (const QString& address : {QStringLiteral("local"), QString()}) {
        // A host for each round, so the call counts below start from zero both times.
        RecordingDirectoryHost host;
        TServerListRetrieval retrieval(host, host, [address] {
            // The backup is an address that would need the network. Together with the request
            // count of 0 it shows that the local list is chosen before any address is tried.
            return ServerListAddresses{address, QStringLiteral("http://127.0.0.1:1/"), QString()};
        });
        LogCapture log;
        // Check keeps the statuses of the fixture's host_, which this retrieval does not use. The
        // test therefore looks at host.statuses itself.
        ASSERT_TRUE(Check(retrieval));
        EXPECT_TRUE(log.Has("CheckServerInfo 7"));
        EXPECT_EQ(retrieval.RequestCount(), 0);
        EXPECT_TRUE(host.statuses.empty());
        EXPECT_EQ(host.info.ResFolder(), QStringLiteral("VrennResource\\"));
        EXPECT_EQ(host.loadSettingCalls, 1);
        EXPECT_EQ(host.fillTreeCalls, 1);
        EXPECT_TRUE(host.settingsReadBeforeFill);
        ASSERT_EQ(host.info.ServerList.Count(), 3);
        const char* const expected[][2] = {{"本地测试(127.0.0.1:7000)", "127.0.0.1"},
                                           {"本地测试(192.168.0.1:7000)", "192.168.0.1"},
                                           {"本地测试(192.168.1.1:7000)", "192.168.1.1"}};
        for (int i = 0; i < 3; ++i) {
            const TServerItem* item = host.info.ServerList.Items(i);
            EXPECT_EQ(item->GroupName, QStringLiteral("本地测试"));
            EXPECT_EQ(item->DisplayName, QString::fromUtf8(expected[i][0]));
            EXPECT_EQ(item->Host, QString::fromUtf8(expected[i][1]));
            EXPECT_EQ(item->Port, 7000);
            EXPECT_EQ(item->ImageIndex, 1);
            EXPECT_TRUE(item->Srvid.isEmpty());
        }
        EXPECT_FALSE(retrieval.DownloadRunning());
    }
}

TEST_F(ServerListRetrievalTest, ServerListBodiesAsTheyCome)
{
    const QByteArray gbkName = QByteArray::fromStdString(platform::Utf8ToAnsi("华东一区"));
    nginx_.WriteFile("empty-list.json", QByteArray());
    // The group name goes in as raw ANSI bytes, and the file name makes the server declare that
    // charset. Read as UTF-8, the name would not match.
    nginx_.WriteFile("list.gbk.json",
                     QByteArray(R"({"serverGroup":[{"tag":1,"name":")") + gbkName +
                         R"("}],"custom":{},"serverData":[{"tag":1,"srvip":"h","port":"1","state":"1"}]})");
    // Has a lone CR, a lone LF and a CRLF between its tokens, and must still give its one server.
    nginx_.WriteFile("list-crlf.json",
                     QByteArray("{\"serverGroup\":[{\"tag\":1,\"name\":\"A\"}],\r\"custom\":{},\n\"serverData\":\r\n"
                                "[{\"tag\":1,\"srvip\":\"h\",\"port\":\"1\",\"state\":\"1\"}]}"));
    nginx_.WriteFile("notjson-list.json", QByteArray("<html>oops</html>"));
    struct Case
    {
        const char* path;
        int servers;
        QString firstGroup;
    };
    // An empty body and one that is no JSON count as lists with 0 servers: the download ends with
    // true, shows kListDone and fills the tree. That differs from a list that is JSON but lacks
    // serverData, which fails in the next test.
    const Case cases[] = {
        {"/empty-list.json", 0, QString()},
        {"/list.gbk.json", 1, QStringLiteral("华东一区")},
        {"/list-crlf.json", 1, QStringLiteral("A")},
        {"/notjson-list.json", 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingDirectoryHost host;
        // The source of addresses stays empty: DownLoadSrvList is given its address directly and
        // no check runs here.
        TServerListRetrieval retrieval(host, host, {});
        bool finished = false;
        bool loaded = false;
        QObject::connect(&retrieval, &TServerListRetrieval::ServerListDone, [&](bool ok) {
            finished = true;
            loaded = ok;
        });
        retrieval.DownLoadSrvList(nginx_.Url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(WaitFor([&] { return finished; }, 20s));
        EXPECT_TRUE(loaded);
        EXPECT_EQ(host.StatusTexts(), (std::vector<QString>{kListRequested, kListDone}));
        EXPECT_EQ(host.fillTreeCalls, 1);
        ASSERT_EQ(host.info.ServerList.Count(), c.servers);
        if (c.servers > 0) {
            EXPECT_EQ(host.info.ServerList.Items(0)->GroupName, c.firstGroup);
        }
    }
}

TEST_F(ServerListRetrievalTest, AFailedListDownloadOnlyLogs)
{
    // Proper JSON with its groups but without serverData, so the download itself succeeds and the
    // failure comes from reading the list.
    nginx_.WriteFile("incomplete.json", QByteArray(R"({"serverGroup":[{"tag":1,"name":"A"}],"custom":{}})"));
    struct Case
    {
        const char* path;
        // A piece of the logged reason, which tells the failed request from the incomplete
        // document.
        const char* reason;
    };
    const Case cases[] = {{"/status/404", "404"}, {"/incomplete.json", "serverData"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingDirectoryHost host;
        TServerListRetrieval retrieval(host, host, {});
        std::vector<bool> results;
        QObject::connect(&retrieval, &TServerListRetrieval::ServerListDone, [&](bool ok) { results.push_back(ok); });
        LogCapture log;
        retrieval.DownLoadSrvList(nginx_.Url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(WaitFor([&] { return !results.empty(); }, 20s));
        EXPECT_FALSE(results[0]);
        // The player sees the request and nothing after it: neither kListDone nor an error status
        // follows, and the reason goes to the log alone.
        EXPECT_EQ(host.StatusTexts(), std::vector<QString>{kListRequested});
        EXPECT_EQ(host.fillTreeCalls, 0);
        EXPECT_EQ(host.loadSettingCalls, 0);
        EXPECT_EQ(host.info.ServerList.Count(), 0);
        EXPECT_TRUE(log.HasContaining("下载服务器列表信息失败, 原因:"));
        EXPECT_TRUE(log.HasContaining(c.reason));
    }
}

TEST_F(ServerListRetrievalTest, TenThousandServersInAHundredGroupsLoadCompletely)
{
    // 100 groups of 100 servers. The test sets no size limit, so the usual one must let a document
    // of this size through.
    nginx_.WriteFile("big.json", MakeServerListDocument(100, 100));
    nginx_.WriteFile("mod-big.json", ModInfoDocument(nginx_.Url(QStringLiteral("/big.json"))));
    auto retrieval = MakeRetrieval({nginx_.Url(QStringLiteral("/mod-big.json")), QString(), QString()});
    ASSERT_TRUE(Check(*retrieval));
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_TRUE(done_[0]);
    ASSERT_EQ(host_.info.ServerList.Count(), 10000);
    EXPECT_EQ(host_.info.Srvlist.GroupCount(), 100);
    // Index 9999 is the last server of the last group: 9999 / 100 is 99 in whole numbers, and
    // groups are numbered from 1.
    EXPECT_EQ(host_.info.ServerList.Items(9999)->GroupName, QStringLiteral("第100大区"));
    EXPECT_EQ(host_.info.ServerList.Items(9999)->DisplayName, QStringLiteral("服务器9999"));
    EXPECT_EQ(host_.serversWhenFilled, 10000);
}

TEST_F(ServerListRetrievalTest, TwoListsWithoutClearKeepBoth)
{
    nginx_.WriteFile("other.json", MakeServerListDocument(1, 4));
    auto retrieval = MakeRetrieval({});
    retrieval->DownLoadSrvList(nginx_.Url(QStringLiteral("/list.json")));
    ASSERT_TRUE(WaitForLists(1));
    retrieval->DownLoadSrvList(nginx_.Url(QStringLiteral("/other.json")));
    ASSERT_TRUE(WaitForLists(2));
    // A download adds to the servers already there, so clearing before a reload is the caller's
    // task. The other document has 1 x 4 servers.
    EXPECT_EQ(host_.info.ServerList.Count(), 6 + 4);
    EXPECT_EQ(host_.fillTreeCalls, 2);
}

TEST_F(ServerListRetrievalTest, AStalledServerTimesOutAndTheBackupIsUsed)
{
    SilentServer silent;
    auto retrieval =
        MakeRetrieval({silent.Url(QStringLiteral("/mod.json")), nginx_.Url(QStringLiteral("/mod.json")), QString()});
    // Replaces the fixture's 10 s. The bound of 8 s below can then be met only if this shorter
    // time is in force, with plenty of room for a slow machine.
    retrieval->SetTransferTimeout(400ms);
    QElapsedTimer clock;
    clock.start();
    LogCapture log;
    ASSERT_TRUE(Check(*retrieval));
    EXPECT_LT(clock.elapsed(), 8000); // well below the fixture's usual 10 s
    EXPECT_EQ(silent.Connections(), 1u);
    EXPECT_EQ(checkStatuses_, (std::vector<QString>{kMainFailed, kModListDone}));
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_EQ(host_.info.ServerList.Count(), 6);
    EXPECT_TRUE(log.HasContaining("RequestModList " + silent.Url(QStringLiteral("/mod.json")).toStdString()));
}

TEST_F(ServerListRetrievalTest, AStalledListDownloadTimesOut)
{
    SilentServer silent;
    auto retrieval = MakeRetrieval({});
    retrieval->SetTransferTimeout(400ms);
    LogCapture log;
    retrieval->DownLoadSrvList(silent.Url(QStringLiteral("/list.json")));
    ASSERT_TRUE(WaitForLists(1));
    // A list has no backup address of its own, so a stall ends the download with false instead of
    // moving on.
    EXPECT_FALSE(done_[0]);
    EXPECT_TRUE(log.HasContaining("下载服务器列表信息失败, 原因:"));
    EXPECT_EQ(host_.fillTreeCalls, 0);
}

TEST_F(ServerListRetrievalTest, GoingAwayStopsARunningDownload)
{
    SilentServer silent;
    auto retrieval = MakeRetrieval({});
    // Far longer than the test, so a time-out cannot be what ends the download. The bound of 5 s
    // below then shows that destroying the retrieval stops it.
    retrieval->SetTransferTimeout(60s);
    retrieval->DownLoadSrvList(silent.Url(QStringLiteral("/list.json")));
    // Waits for the connection, so that the retrieval is destroyed in the middle of a transfer and
    // not before it began.
    ASSERT_TRUE(WaitFor([&] { return silent.Connections() == 1; }, 10s));
    EXPECT_TRUE(retrieval->DownloadRunning());
    QElapsedTimer clock;
    clock.start();
    retrieval.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    // Nothing that the stopped worker queued reaches the host.
    WaitFor([] { return false; }, 100ms);
    EXPECT_EQ(host_.fillTreeCalls, 0);
    EXPECT_TRUE(done_.empty());
}

TEST_F(ServerListRetrievalTest, OversizedAnswersAreRefused)
{
    nginx_.WriteFile("big.json", MakeServerListDocument(10, 10));
    nginx_.WriteFile("mod-big-list.json", ModInfoDocument(nginx_.Url(QStringLiteral("/big.json"))));
    QByteArray padded = ModInfoDocument(nginx_.Url(QStringLiteral("/list.json")));
    // Spaces after the closing brace leave the JSON valid, so nothing but the size can make this
    // answer fail.
    padded.append(QByteArray(8000, ' '));
    nginx_.WriteFile("mod-padded.json", padded);
    auto retrieval = MakeRetrieval(
        {nginx_.Url(QStringLiteral("/mod-padded.json")), nginx_.Url(QStringLiteral("/mod-big-list.json")), QString()});
    // Applies to both stages. The padded main document is over 4000 bytes and falls back to the
    // backup, which is small enough; the list of 10 x 10 servers that the backup names is over it
    // again and fails without a fallback.
    retrieval->SetMaxResponseBytes(4000);
    LogCapture log;
    ASSERT_TRUE(Check(*retrieval));
    EXPECT_EQ(host_.StatusTexts().front(), kMainFailed);
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_FALSE(done_[0]);
    EXPECT_EQ(host_.info.ServerList.Count(), 0);
    EXPECT_TRUE(log.HasContaining("larger than 4000 bytes"));
}

TEST_F(ServerListRetrievalTest, ACheckUnderWayIsItsOwnGuardAndCancelEndsItSilently)
{
    SilentServer silent;
    std::unique_ptr<TServerListRetrieval> retrieval =
        MakeRetrieval({silent.Url(QStringLiteral("/")), nginx_.Url(QStringLiteral("/mod.json")), QString()});
    // Long enough that the check cannot end by a time-out, which would move on to the backup and
    // spoil what is tested here.
    retrieval->SetTransferTimeout(60s);
    int ends = 0;
    // Both callbacks raise the same counter, so the 0 at the end covers the cancelled check as
    // well as the refused one.
    ASSERT_TRUE(retrieval->CheckServerInfo([&ends](bool) { ++ends; }));
    EXPECT_FALSE(retrieval->CheckServerInfo([&ends](bool) { ++ends; })) << "a second check while one runs";
    ASSERT_TRUE(WaitFor([&] { return silent.Connections() == 1; }, 10s));
    EXPECT_EQ(retrieval->RequestCount(), 1);
    retrieval->Cancel();
    // The condition never holds, so the wait lasts its full 300 ms and gives a late answer or a
    // request to the backup the time to show up.
    WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(ends, 0) << "a cancelled check ends without its answer";
    EXPECT_TRUE(host_.statuses.empty()) << "nor does it go on to the backup";
    EXPECT_EQ(retrieval->RequestCount(), 1);
}

TEST_F(ServerListRetrievalTest, AHugeBrokenListLeavesTheLauncherUsable)
{
    // (The parsers' own tests feed 50 MB straight in; over HTTP a few MB show the same.)
    QByteArray junk(8 * 1024 * 1024, 'x');
    // The document opens its object and its group array properly and breaks at the first element,
    // with 8 MiB still to come and nothing closed.
    junk.prepend("{\"serverGroup\":[");
    nginx_.WriteFile("junk.json", junk);
    auto retrieval = MakeRetrieval({});
    retrieval->DownLoadSrvList(nginx_.Url(QStringLiteral("/junk.json")));
    ASSERT_TRUE(WaitForLists(1));
    // Whether this download counts as loaded is left open. What matters is that it ends and adds
    // no servers.
    EXPECT_EQ(host_.info.ServerList.Count(), 0);
    // The next list loads as usual.
    retrieval->DownLoadSrvList(nginx_.Url(QStringLiteral("/list.json")));
    ASSERT_TRUE(WaitForLists(2));
    EXPECT_TRUE(done_[1]);
    EXPECT_EQ(host_.info.ServerList.Count(), 6);
}

// Shared by the two tests below, once for the mod information and once for the list. A path added
// here must fail within the limits they set, a 700 ms time-out and 4 MiB, or their waits will not
// see the expected failure.
const char* const kHostilePaths[] = {"/endless/mod.json", "/huge/mod.json",    "/slow/mod.json",
                                     "/loop/mod.json",    "/to-file/mod.json", "/to-ftp/mod.json"};

TEST_F(ServerListRetrievalTest, AHostileMainServerFailsWithItsStatusAndTheBackupIsServed)
{
    TScriptedHttpPeer hostile(HostileHttpAnswer());
    // Taken once before the loop, so the growth is that of the six paths together.
    const long before = ResidentKiB();
    for (const char* path : kHostilePaths) {
        SCOPED_TRACE(path);
        host_.statuses.clear();
        done_.clear();
        host_.info.Clear();
        auto retrieval =
            MakeRetrieval({hostile.Url(QString::fromLatin1(path)), nginx_.Url(QStringLiteral("/mod.json")), QString()});
        // The one-byte-a-second body is cut by a short stall time-out; the endless ones by the size cap.
        retrieval->SetTransferTimeout(std::chrono::milliseconds(700));
        retrieval->SetMaxResponseBytes(4 * 1024 * 1024);
        LogCapture log;
        ASSERT_TRUE(Check(*retrieval));
        EXPECT_EQ(checkStatuses_, (std::vector<QString>{kMainFailed, kModListDone}));
        ASSERT_TRUE(WaitForLists(1));
        EXPECT_TRUE(done_[0]);
        EXPECT_EQ(host_.info.ServerList.Count(), 6);
    }
    const long growthKiB = ResidentKiB() - before;
    // The figures are in KiB, so the fixed part is 128 MiB. Six bodies cut off at 4 MiB come to
    // about 24 MiB, which leaves wide room, while an endless answer kept in memory would soon pass
    // it.
    EXPECT_LT(growthKiB, 128 * 1024 + kAllocatorHoldKiB);
    std::cerr << "hostile mod information servers: resident memory grew by " << growthKiB << " KiB\n";
}

TEST_F(ServerListRetrievalTest, AHostileListServerLeavesTheLauncherUsable)
{
    TScriptedHttpPeer hostile(HostileHttpAnswer());
    // One retrieval goes through all the paths, unlike in the test before. Anything a failed
    // download left behind would disturb the next one or the good list at the end.
    auto retrieval = MakeRetrieval({});
    retrieval->SetTransferTimeout(std::chrono::milliseconds(700));
    retrieval->SetMaxResponseBytes(4 * 1024 * 1024);
    for (const char* path : kHostilePaths) {
        SCOPED_TRACE(path);
        done_.clear();
        LogCapture log;
        retrieval->DownLoadSrvList(hostile.Url(QString::fromLatin1(path)));
        ASSERT_TRUE(WaitForLists(1));
        EXPECT_FALSE(done_[0]);
        EXPECT_TRUE(log.HasContaining("下载服务器列表信息失败, 原因:"));
    }
    // Drops the failure of the last path, so that the wait below is for the good list.
    done_.clear();
    retrieval->DownLoadSrvList(nginx_.Url(QStringLiteral("/list.json")));
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_TRUE(done_[0]);
    EXPECT_EQ(host_.info.ServerList.Count(), 6);
}

// With the operator's key a refused mod information is one more address that failed: the backup that serves
// a signed one is used, with the main address's refusal and fallback statuses before it.
TEST_F(ServerListRetrievalTest, UnderTheOperatorsKeyARefusedMainAddressFallsBackToASignedBackup)
{
    // Holds the key files and is also the folder handed to MakeDocumentTrust. It is declared
    // before the retrieval and so outlives it.
    testpaths::TempDir keys;
    const openssltool::KeyPair key = openssltool::MakeEd25519Key(keys.Path(), "operator");
    const std::vector<Ed25519PublicKey> publicKeys{openssltool::PublicKeyOf(key)};
    // Signs the bytes of the file as it lies in the server's folder and puts the signature beside
    // it as ".sig". It must run after the file is written, and again after any change to it, or
    // the signature no longer fits.
    const auto sign = [&](const std::string& path) {
        nginx_.WriteFile(path + ".sig", QByteArray::fromStdString(openssltool::SignatureOf(key, nginx_.Root() / path)));
    };
    QByteArray signedModInfo = ModInfoDocument(nginx_.Url(QStringLiteral("/list.json")), QStringLiteral("备用模组"));
    // Position 1 is just behind the opening brace, and the inserted text ends in a comma, so the
    // document stays valid JSON. The expiry lies far ahead so that it does not end the test's
    // validity.
    signedModInfo.insert(1, R"("serial":7,"expires":"2099-01-01T00:00:00Z",)");
    nginx_.WriteFile("backup/mod.json", signedModInfo);
    sign("backup/mod.json");
    QByteArray list = MakeServerListDocument(2, 3);
    list.insert(1, R"("serial":1,"expires":"2099-01-01T00:00:00Z",)");
    // Replaces the unsigned list from SetUp under the same name. The signed mod information
    // already points to this address.
    nginx_.WriteFile("list.json", list);
    sign("list.json");
    // The main address serves a document without a signature.

    auto retrieval = MakeRetrieval(
        {nginx_.Url(QStringLiteral("/mod.json")), nginx_.Url(QStringLiteral("/backup/mod.json")), QString()});
    // Must be set before the check starts, since the refusal of the main address is part of that
    // check.
    retrieval->SetDocumentTrust(MakeDocumentTrust(publicKeys, false, keys.Path().string(), "title"));
    LogCapture log;
    ASSERT_TRUE(Check(*retrieval));
    EXPECT_EQ(host_.info.Modinfo.name(), QStringLiteral("备用模组"));
    EXPECT_EQ(checkStatuses_,
              (std::vector<QString>{QStringLiteral("更新信息缺少签名，已拒绝"), kMainFailed, kModListDone}));
    EXPECT_EQ(host_.statuses.front().first, TStatusLevel::Error);
    EXPECT_TRUE(
        log.HasContaining("签名校验拒绝 [signature-missing] " + nginx_.Url(QStringLiteral("/mod.json")).toStdString()));
    ASSERT_TRUE(WaitForLists(1));
    EXPECT_TRUE(done_[0]);
    EXPECT_EQ(host_.info.ServerList.Count(), 6);
}

} // namespace
