/*
 * Tests the update tools from target path to installed file, with nginx serving good files and
 * scripted peers serving bad answers. Most cases follow one path: NewItem makes an entry, MakeTool
 * builds its tool, Execute runs it, and the test then compares the recorded status texts and the
 * file on disk. Tests with several cases clear statuses_ between them, since the fixture's list
 * keeps growing. Changes to limits_ come before MakeTool, which hands them to the tool. The share
 * page parsers are also tested alone, on short page texts.
 */
#include "common/ResidentMemory.h"
#include "peers/HostileHttpAnswer.h"
#include "peers/ScriptedHttpPeer.h"
#include "update/ShareUpdateTools.h"
#include "update/UpdateFixture.h"

#include <QTcpSocket>
#include <QTimer>

#include <iostream>

using namespace std::chrono_literals;

namespace {

// Pins how a target folder is built: a leading "$" stands for the resource folder, backslashes
// become slashes, ".\" drops out and doubled separators collapse. So "$Data" gives
// "/game/VrennResource/Data/", but "/game/Data/" when ResFolder is empty. The result ends in a
// slash, which is why GetTargetFile is expected to be folder plus name.
TEST(UpdateTargetTest, TargetFolderTable)
{
    struct Case
    {
        const char* path;
        const char* resFolder;
        const char* expected;
    };
    const Case cases[] = {
        {"$", "VrennResource\\", "/game/VrennResource/"},
        {"$Data", "VrennResource\\", "/game/VrennResource/Data/"},
        {"$Data", "", "/game/Data/"},
        {".\\Map", "", "/game/Map/"},
        {"Map", "", "/game/Map/"},
        {"", "", "/game/"},
        {"\\", "", "/game/"},
        {"Data\\\\Sub\\", "", "/game/Data/Sub/"},
    };
    TUpdateItems items(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TUpdateItem& item = *items.Add();
        item.Path = QString::fromUtf8(c.path);
        item.FileName = QStringLiteral("f.dat");
        std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item);
        tool->BaseDir = QStringLiteral("/game");
        tool->ResFolder = QString::fromUtf8(c.resFolder);
        EXPECT_EQ(tool->GetTargetDir(), QString::fromUtf8(c.expected));
        EXPECT_EQ(tool->GetTargetFile(), QString::fromUtf8(c.expected) + QStringLiteral("f.dat"));
        EXPECT_TRUE(tool->TargetRefusal().isEmpty());
    }
}

TEST_F(UpdateFixture, NamesThatLeaveTheLauncherFolderAreRefusedBeforeAnythingIsFetched)
{
    // The file really exists on the server, so a request made by mistake would succeed and show in
    // the access log checked at the end.
    nginx_.WriteFile("a.dat", "payload");
    // Some of these would still resolve inside the launcher folder: "Data" with "..\a.dat" is just
    // a.dat in the base. They are refused all the same, as are drive letters, absolute names and
    // an empty file name.
    const std::pair<const char*, const char*> cases[] = {
        {"..\\outside", "a.dat"}, {"Data\\..\\..", "a.dat"}, {"C:\\Windows", "a.dat"},
        {"$..", "a.dat"},         {"Data", "/etc/passwd"},   {"Data", "..\\a.dat"},
        {"Data", "C:a.dat"},      {"Data", "x/../../a.dat"}, {"Data", ""},
    };
    for (const auto& [path, fileName] : cases) {
        SCOPED_TRACE(std::string(path) + " " + fileName);
        statuses_.clear();
        TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/a.dat")), QString::fromUtf8(fileName));
        item.Path = QString::fromUtf8(path);
        std::unique_ptr<TUpdateTool> tool = MakeTool(item);
        EXPECT_FALSE(tool->TargetRefusal().isEmpty());
        tool->Execute();
        // The failure is the only status: the refusal comes before the "正在检查" text that opens a
        // normal run.
        EXPECT_EQ(statuses_, QStringList{QStringLiteral("更新失败：") + item.FileName});
    }
    EXPECT_EQ(nginx_.AccessLog(), "");
}

TEST_F(UpdateFixture, NeedUpdateComparesTheDigestWithoutLetterCase)
{
    const QByteArray bytes = "current contents";
    WriteAll(Base(QStringLiteral("Data/f.dat")), bytes);
    // Without a code there is nothing to compare, so an existing file counts as current. A missing
    // file needs the update whatever its code says.
    const struct
    {
        const char* what;
        QString fileName;
        QString code;
        bool need;
    } cases[] = {
        {"missing", QStringLiteral("missing.dat"), Md5Of(bytes), true},
        {"no code", QStringLiteral("f.dat"), QString(), false},
        {"upper case", QStringLiteral("f.dat"), Md5Of(bytes).toUpper(), false},
        {"lower case", QStringLiteral("f.dat"), Md5Of(bytes).toLower(), false},
        {"different", QStringLiteral("f.dat"), Md5Of("other"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUpdateItem& item = NewItem(QString(), c.fileName);
        item.Path = QStringLiteral("Data");
        item.Code = c.code;
        EXPECT_EQ(MakeTool(item)->NeedUpdate(), c.need);
    }
    // A check of the caller's decides alone, without a status text.
    statuses_.clear();
    TUpdateItem& item = NewItem(QString(), QStringLiteral("missing.dat"));
    std::unique_ptr<TUpdateTool> tool = MakeTool(item);
    // The callback answers false for a file that is not on disk, so the result cannot come from
    // looking at the folder.
    tool->OnCheck = [](const TUpdateItem&, bool& need) { need = false; };
    EXPECT_FALSE(tool->NeedUpdate());
    EXPECT_TRUE(statuses_.isEmpty());
}

TEST_F(UpdateFixture, HttpEntryIsDownloadedWithProgressAndInstalledOnce)
{
    QByteArray bytes(300000, 'x');
    // One byte that differs in an otherwise uniform body makes misplaced data visible in the
    // comparison.
    bytes[1234] = 'y';
    nginx_.WriteFile("files/a.dat", bytes);
    WriteAll(Base(QStringLiteral("Data/a.dat")), "old");
    TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/files/a.dat")), QStringLiteral("a.dat"));
    item.Path = QStringLiteral(".\\Data");
    // The code is in upper case, while Md5Of returns lower case, so the download check must ignore
    // letter case too.
    item.Code = Md5Of(bytes).toUpper();
    QString temp;
    {
        // The tool lives in its own block so that the check of the temporary file below runs after
        // its destruction.
        std::unique_ptr<TUpdateTool> tool = MakeTool(item);
        temp = tool->TempFile;
        EXPECT_TRUE(QFile::exists(temp));
        tool->Execute();
        EXPECT_EQ(tool->GetTotal(), bytes.size());
    }
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(ReadAll(Base(QStringLiteral("Data/a.dat"))), bytes);
    EXPECT_EQ(statuses_, (QStringList{QStringLiteral("正在检查：a.dat"), QStringLiteral("正在更新：a.dat"),
                                      QStringLiteral("更新完成：a.dat")}));
    ASSERT_FALSE(progress_.isEmpty());
    // The pair is total, then done, so the last event must report the complete size.
    EXPECT_EQ(progress_.last(), QStringLiteral("300000/300000"));
    EXPECT_NE(nginx_.AccessLog().find("ua=\"Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0\""),
              std::string::npos);

    // Current now: checked, not fetched again.
    statuses_.clear();
    // The installed file now matches the code, so the run stops after the check and sends no
    // "正在更新" text.
    MakeTool(item)->Execute();
    EXPECT_EQ(statuses_, QStringList{QStringLiteral("正在检查：a.dat")});
}

TEST_F(UpdateFixture, AFailedDownloadLeavesTheOldFile)
{
    const QByteArray bytes(4000, 'z');
    nginx_.WriteFile("files/a.dat", bytes);
    TScriptedHttpPeer silent;
    // Announces fewer bytes than it sends: what arrives is not the file of Code.
    TScriptedHttpPeer longer([&bytes](const peer::THttpRequest&, QTcpSocket& socket) {
        // At most the 1000 announced bytes belong to the body, and their digest differs from that
        // of the 4000 bytes in Code.
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + bytes);
        socket.disconnectFromHost();
    });
    // Never ends.
    TScriptedHttpPeer endless([](const peer::THttpRequest&, QTcpSocket& socket) {
        socket.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // The socket owns the timer, so the writes stop when the connection object is destroyed.
        auto* timer = new QTimer(&socket);
        QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write(QByteArray(65536, 'e')); });
        timer->start(1);
    });
    const struct
    {
        const char* what;
        QString url;
        QString code;
    } cases[] = {
        {"not found", nginx_.Url(QStringLiteral("/status/404")), Md5Of(bytes)},
        {"stalled", silent.Url(QStringLiteral("/a.dat")), Md5Of(bytes)},
        {"longer than announced", longer.Url(QStringLiteral("/a.dat")), Md5Of(bytes)},
        {"endless", endless.Url(QStringLiteral("/a.dat")), Md5Of(bytes)},
        {"another digest", nginx_.Url(QStringLiteral("/files/a.dat")), Md5Of("another file")},
        {"not a web address", QStringLiteral("file:///etc/passwd"), Md5Of(bytes)},
    };
    // Both limits are lowered to keep the test short. At 65536 bytes per write, the endless body
    // passes 1 MiB with its 17th write.
    limits_.transferTimeout = 300ms;
    limits_.maxFileBytes = 1024 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored for each case. "old" never matches the case's code, so the tool gets past the
        // check and has to try the download.
        WriteAll(Base(QStringLiteral("a.dat")), "old");
        statuses_.clear();
        TUpdateItem& item = NewItem(c.url, QStringLiteral("a.dat"));
        item.Code = c.code;
        MakeTool(item)->Execute();
        ASSERT_FALSE(statuses_.isEmpty());
        EXPECT_EQ(statuses_.last(), QStringLiteral("更新失败：a.dat"));
        EXPECT_EQ(ReadAll(Base(QStringLiteral("a.dat"))), QByteArray("old"));
    }
}

TEST_F(UpdateFixture, AHostileServerFailsTheEntryAndTheNextEntryIsStillInstalled)
{
    const QByteArray bytes(4000, 'z');
    nginx_.WriteFile("files/a.dat", bytes);
    TScriptedHttpPeer hostile(HostileHttpAnswer());
    limits_.transferTimeout = 700ms; // the one-byte-a-second body stalls past it
    limits_.maxFileBytes = 4 * 1024 * 1024;
    // Measured before the first hostile request, so the growth covers all six answers together.
    const long before = ResidentKiB();
    for (const char* path :
         {"/endless/a.dat", "/huge/a.dat", "/slow/a.dat", "/loop/a.dat", "/to-file/a.dat", "/to-ftp/a.dat"}) {
        SCOPED_TRACE(path);
        WriteAll(Base(QStringLiteral("a.dat")), "old");
        statuses_.clear();
        TUpdateItem& item = NewItem(hostile.Url(QString::fromLatin1(path)), QStringLiteral("a.dat"));
        item.Code = Md5Of(bytes);
        MakeTool(item)->Execute();
        ASSERT_FALSE(statuses_.isEmpty());
        EXPECT_EQ(statuses_.last(), QStringLiteral("更新失败：a.dat"));
        EXPECT_EQ(ReadAll(Base(QStringLiteral("a.dat"))), QByteArray("old"));
    }
    const long growthKiB = ResidentKiB() - before;
    // In KiB: 128 * 1024 is 128 MiB, plus the allowance for memory that the allocator keeps. Each
    // file may take up to 4 MiB, so buffering an endless or huge body would show here.
    EXPECT_LT(growthKiB, 128 * 1024 + kAllocatorHoldKiB);
    std::cerr << "hostile update servers: resident memory grew by " << growthKiB << " KiB\n";
    // The good entry uses the same lowered limits and starts from the "old" file left by the loop,
    // so success shows that the earlier failures left nothing behind that blocks an update.
    TUpdateItem& item = NewItem(nginx_.Url(QStringLiteral("/files/a.dat")), QStringLiteral("a.dat"));
    item.Code = Md5Of(bytes);
    MakeTool(item)->Execute();
    EXPECT_EQ(ReadAll(Base(QStringLiteral("a.dat"))), bytes);
}

// An FTP entry ends with the failure text, a total of 0 and no file at the target.
TEST_F(UpdateFixture, FtpEntriesAlwaysFail)
{
    TUpdateItem& item = NewItem(QStringLiteral("ftp://127.0.0.1/a.dat"), QStringLiteral("a.dat"), TupDownKind::dkFtp);
    std::unique_ptr<TUpdateTool> tool = MakeTool(item);
    tool->Execute();
    EXPECT_EQ(tool->GetTotal(), 0);
    EXPECT_EQ(statuses_.last(), QStringLiteral("更新失败：a.dat"));
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("a.dat"))));
}

TEST(SharePageTest, BaiduLinkAndThe360Addresses)
{
    // The page holds JSON inside a script string, so quotes appear as \" and slashes as \\/. The
    // link runs up to the closing quote, which leaves the backslash before that quote at its end.
    EXPECT_EQ(BaiduDownloadLink(QStringLiteral(R"(x \"dlink\":\"http:\\/\\/h\\/f?a=1\",\"y\")")),
              QStringLiteral("http://h/f?a=1\\"));
    // Without a closing quote: up to the character before the page's last one.
    EXPECT_EQ(BaiduDownloadLink(QStringLiteral(R"(\"dlink\":\"abcdef)")), QStringLiteral("abcde"));
    EXPECT_EQ(BaiduDownloadLink(QStringLiteral("no link here")), QString());

    const QString page = QStringLiteral("var s = { surl : 'a&b', nid : '1/2', };");
    // Both values are percent-encoded, so the "/" in nid and the "&" in surl cannot alter the
    // request. If either one were left raw, the query would read differently.
    EXPECT_EQ(Share360DownloadRequest(page, QStringLiteral("http://s")),
              QStringLiteral("http://s/share/downloadfile?nid=1%2F2&shorturl=a%26b"));
    // With no nid on the page there is no request to build, and the result is empty.
    EXPECT_EQ(Share360DownloadRequest(QStringLiteral("surl : 'a',"), QStringLiteral("http://s")), QString());
    EXPECT_EQ(Share360DownloadLink(QStringLiteral(R"({"downloadurl":"http:\/\/h\/f"})")), QStringLiteral("http://h/f"));
}

TEST_F(UpdateFixture, SharePagesLeadToTheFile)
{
    const QByteArray bytes = "shared file contents";
    nginx_.WriteFile("files/a.dat", bytes);
    QString escaped = nginx_.Url(QStringLiteral("/files/a.dat?from=baidu"));
    // Writes each "/" as \\/, the form in which the Baidu page carries its address.
    escaped.replace(u'/', QStringLiteral("\\\\/"));
    nginx_.WriteFile("pages/baidu.html", QByteArray(R"(<script>var d = {\"dlink\":\")") + escaped.toUtf8() +
                                             QByteArray(R"(\",\"x\":1};</script>)"));
    nginx_.WriteFile("pages/360.html", "<script>var s = { surl : 'S1', nid : 'N 1', };</script>");
    QString answer = nginx_.Url(QStringLiteral("/files/a.dat"));
    answer.replace(u'/', QStringLiteral("\\/"));
    // The fixture's first service address already ends in /share and the request adds
    // /share/downloadfile, hence the doubled folder. The JSON answer escapes its slashes once, as
    // \/.
    nginx_.WriteFile("share/share/downloadfile",
                     QByteArray(R"({"downloadurl":")") + answer.toUtf8() + QByteArray(R"("})"));

    TUpdateItem& baidu =
        NewItem(nginx_.Url(QStringLiteral("/pages/baidu.html")), QStringLiteral("b.dat"), TupDownKind::dkBAIDUNetDisk);
    MakeTool(baidu)->Execute();
    EXPECT_EQ(ReadAll(Base(QStringLiteral("b.dat"))), bytes);
    // The Baidu tool replaces the entry's Url with the address it found. Only the start is
    // compared, because the parser keeps a trailing backslash.
    EXPECT_TRUE(baidu.Url.startsWith(nginx_.Url(QStringLiteral("/files/a.dat?from=baidu"))));

    TUpdateItem& s360 =
        NewItem(nginx_.Url(QStringLiteral("/pages/360.html")), QStringLiteral("c.dat"), TupDownKind::dt360NetDisk);
    MakeTool(s360)->Execute();
    EXPECT_EQ(ReadAll(Base(QStringLiteral("c.dat"))), bytes);
    // Unlike the Baidu tool, this one leaves the entry's Url at the share page.
    EXPECT_EQ(s360.Url, nginx_.Url(QStringLiteral("/pages/360.html")));
    EXPECT_NE(nginx_.AccessLog().find("GET /share/share/downloadfile?nid=N%201&shorturl=S1 200"), std::string::npos);

    // A page without the address: no download.
    statuses_.clear();
    // The 360 page has no "dlink", so reading it as a Baidu page finds no address.
    TUpdateItem& none =
        NewItem(nginx_.Url(QStringLiteral("/pages/360.html")), QStringLiteral("d.dat"), TupDownKind::dkBAIDUNetDisk);
    MakeTool(none)->Execute();
    // Skips the first two status texts; the missing link adds its own message before the general
    // failure.
    EXPECT_EQ(statuses_.mid(2), (QStringList{QStringLiteral("d.dat下载失败"), QStringLiteral("更新失败：d.dat")}));
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("d.dat"))));
}

} // namespace
