#include "update/LauncherUpdate.h"

#include "common/EventWait.h"
#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/QtFileBytes.h"
#include "common/TestPaths.h"
#include "support/Digests.h"
#include "support/StatusKind.h"
#include "update/ReplaceScript.h"
#include "update/TestZip.h"
#include "update/UpdateFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ReplaceScript, QuotesEveryPathForCmdAndWaitsForEachFile)
{
    TReplaceScriptParts parts;
    // Inside double quotes cmd takes the space, the ampersand and the caret as they are, but a
    // batch file still expands percent signs. Hence the script doubles them: 100% becomes 100%%
    // and %PATH% becomes %%PATH%%.
    parts.runningExe = QStringLiteral(R"(C:\Games\A & B\100%\launcher.exe)");
    // Running file and old copy are the same path here, so the DelMySelf and DelMyOldExe loops in
    // the expected text name one file.
    parts.oldCopy = QStringLiteral(R"(C:\Games\A & B\100%\launcher.exe)");
    parts.newLauncher = QStringLiteral(R"(C:\Games\A & B\100%\新登陆器^1.exe)");
    parts.destinations = QStringList{parts.newLauncher};
    // sources and destinations pair up by index, and the index ends up in the labels: entry 0
    // gives DeleteDest0 and moveFile0.
    parts.sources = QStringList{QStringLiteral(R"(C:\Temp\%PATH%\tmp1.tmp)")};
    // Apart from the trailing backslash this is the temp folder itself, so the expected text has
    // no rd line: removing it would take everything else in the temp folder along.
    parts.unpackFolder = QStringLiteral(R"(C:\Temp\)");
    parts.tempFolder = QStringLiteral(R"(C:\Temp)");
    const std::optional<QString> text = ReplaceScriptText(parts);
    ASSERT_TRUE(text.has_value());
    // Windows refuses to delete a program that is running, so each del is followed by a jump back
    // while the file still exists; that loop is how the script waits. The moves come after the
    // deletes because the destinations must be free, the start comes after the moves, and the
    // script deletes itself last.
    const QString expected =
        QStringLiteral(":DelMySelf\r\n"
                       "del \"C:\\Games\\A & B\\100%%\\launcher.exe\"\r\n"
                       "if exist \"C:\\Games\\A & B\\100%%\\launcher.exe\" goto DelMySelf\r\n"
                       ":DelMyOldExe\r\n"
                       "del \"C:\\Games\\A & B\\100%%\\launcher.exe\"\r\n"
                       "if exist \"C:\\Games\\A & B\\100%%\\launcher.exe\" goto DelMyOldExe\r\n"
                       ":DeleteDest0\r\n"
                       "del \"C:\\Games\\A & B\\100%%\\新登陆器^1.exe\"\r\n"
                       "if exist \"C:\\Games\\A & B\\100%%\\新登陆器^1.exe\" goto DeleteDest0\r\n"
                       ":moveFile0\r\n"
                       "move \"C:\\Temp\\%%PATH%%\\tmp1.tmp\" \"C:\\Games\\A & B\\100%%\\新登陆器^1.exe\"\r\n"
                       "if exist \"C:\\Temp\\%%PATH%%\\tmp1.tmp\" goto moveFile0\r\n"
                       "\"C:\\Games\\A & B\\100%%\\新登陆器^1.exe\"\r\n"
                       "del %0\r\n");
    EXPECT_EQ(*text, expected);
    // The players' code page: GBK for the Chinese name.
    EXPECT_TRUE(ReplaceScriptBytes(*text).contains(QByteArray("\xD0\xC2\xB5\xC7\xC2\xBD\xC6\xF7")));

    // An unpack folder of its own goes; nothing of the launcher check is empty here.
    parts.unpackFolder = QStringLiteral(R"(C:\Temp\ABC)");
    EXPECT_TRUE(ReplaceScriptText(parts)->contains(QStringLiteral("rd/s/q \"C:\\Temp\\ABC\"\r\n")));
    // No Windows path holds a quote or a line break: such a path gives no script.
    for (const QString& bad : {QStringLiteral("C:\\a\"&calc&\"b.exe"), QStringLiteral("C:\\a\r\ncalc.exe")}) {
        // In the first path the quote would close the quoted argument and cmd would run calc as a
        // command of its own; in the second the line break would do the same. ReplaceScriptText
        // therefore returns no value instead of a partly quoted script.
        TReplaceScriptParts hostile = parts;
        hostile.newLauncher = bad;
        EXPECT_FALSE(ReplaceScriptText(hostile).has_value());
    }
}

class LauncherUpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder name that breaks any script that pastes paths into its text.
        home_ =
            QString::fromStdString(temp_.Path().string()) + QStringLiteral("/my 'launcher' \"dir\" $HOME `id` %PATH%/");
        runningExe_ = home_ + QStringLiteral("launcher");
        WriteAll(runningExe_, "the old launcher");
        nginx_.WriteFile("launcher/new", kNewLauncher);
        // The update gets only the pid, so any long-lived process will do. It ends by itself after
        // 60 seconds, which bounds how long a test can count on it.
        runningProcess_.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(runningProcess_.waitForStarted());
    }

    void TearDown() override
    {
        // kill only sends the signal; waiting afterwards lets QProcess collect the child before it
        // is destroyed.
        runningProcess_.kill();
        runningProcess_.waitForFinished();
    }

    // Returns a fresh set of values that lead to a successful plain download; tests change just
    // the fields they are about. The callbacks hold a pointer to the fixture, so the settings must
    // not outlive it.
    TLauncherUpdateSettings Settings()
    {
        TLauncherUpdateSettings settings;
        settings.url = nginx_.Url(QStringLiteral("/launcher/new"));
        settings.file = QStringLiteral("launcher");
        // This is the digest of the launcher's own bytes. The archive tests keep it unchanged, so
        // it is compared with the unpacked launcher and not with the zip.
        settings.md5 = Md5Of(kNewLauncher);
        settings.homePath = home_;
        settings.runningExe = runningExe_;
        settings.runningPid = runningProcess_.processId();
        settings.status = [this](TStatusLevel kind, const QString& text) {
            // The prefix puts the level into the text, so one list comparison covers level,
            // wording and order.
            statuses << (kind == TStatusLevel::Error ? QStringLiteral("error: ") : QString()) + text;
        };
        settings.progress = [this](qint64 total, qint64 done) {
            // The total arrives first but is written last: 10 of 80 bytes becomes "10/80".
            progress << QStringLiteral("%1/%2").arg(done).arg(total);
        };
        settings.transferTimeout = 5s;
        return settings;
    }

    // Leaves a mark in its working folder when it starts: the folder and the digest it was installed for.
    static constexpr char kNewLauncher[] = "#!/bin/sh\necho \"$PWD $VRENN_LAUNCHER_REPLACED_MD5\" > started.txt\n";

    // Members are destroyed in reverse order, so the process and the server are gone before the
    // temporary folder that holds home_ is removed.
    testpaths::TempDir temp_;
    NginxServer nginx_;
    // Ends with a slash, so file names are appended directly.
    QString home_;
    QString runningExe_;
    QProcess runningProcess_;
    QStringList statuses;
    QStringList progress;
};

TEST_F(LauncherUpdateTest, TheNewLauncherReplacesTheRunningOneAndStartsAfterItEnds)
{
    // Returns while the old process is still alive: the file is replaced at once, and only the
    // start of the new launcher waits for the pid to end.
    ASSERT_TRUE(CheckLauncherUpdate(Settings()));

    EXPECT_EQ(statuses, QStringList({QStringLiteral("检查登陆器版本..."), QStringLiteral("开始下载登陆器..."),
                                     QStringLiteral("登陆器更新完成，请重新打开登陆器")}));
    const QString size = QString::number(qstrlen(kNewLauncher));
    // qstrlen leaves out the terminating zero, as does the served file, so the last report must
    // read size/size.
    EXPECT_EQ(progress.last(), size + u'/' + size);
    EXPECT_EQ(ReadAll(runningExe_), kNewLauncher);
    // A plain HTTP download carries no file mode, so the execute bit has to come from the update.
    EXPECT_TRUE(QFileInfo(runningExe_).isExecutable());
    EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("launcher")});
    // Not while the old launcher runs.
    EXPECT_FALSE(WaitFor([this] { return QFile::exists(home_ + QStringLiteral("started.txt")); }, 500ms));

    runningProcess_.kill();
    // Until the ended child is collected its pid still exists as a zombie, and a wait on that pid
    // could go on.
    runningProcess_.waitForFinished();
    // The mark is complete once its line has ended.
    ASSERT_TRUE(WaitFor([this] { return ReadAll(home_ + QStringLiteral("started.txt")).endsWith('\n'); }, 10s));
    // The shell's PWD has no trailing slash, hence chopped(1), and trimmed() drops the newline of
    // echo. A match also shows that the quotes, $HOME and backquotes in the folder name reached
    // the new process unexpanded.
    EXPECT_EQ(ReadAll(home_ + QStringLiteral("started.txt")).trimmed(),
              home_.chopped(1).toUtf8() + ' ' + Md5Of(kNewLauncher).toUtf8());
}

TEST_F(LauncherUpdateTest, AnArchiveIsUnpackedBesideTheLauncherAndItsFolderRemoved)
{
    WriteTestZip(nginx_.Root() / "launcher" / "new.zip",
                 {{.name = "launcher", .bytes = kNewLauncher, .mode = 0755}, {.name = "lib/helper.txt", .bytes = "x"}});
    TLauncherUpdateSettings settings = Settings();
    settings.url = nginx_.Url(QStringLiteral("/launcher/new.zip"));
    // With zip set, the launcher is looked up in the archive by settings.file, and the other
    // entries keep their relative paths below the home folder.
    settings.zip = true;

    ASSERT_TRUE(CheckLauncherUpdate(settings));
    EXPECT_EQ(ReadAll(runningExe_), kNewLauncher);
    EXPECT_EQ(ReadAll(home_ + QStringLiteral("lib/helper.txt")), "x");
    EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("launcher"), QStringLiteral("lib")}));
}

TEST_F(LauncherUpdateTest, WhatAKilledUpdateLeftIsCleared)
{
    // A launcher killed in the middle of its download, and another in the middle of an unpack.
    WriteAll(home_ + QStringLiteral(".launcher-update/tmpAbC123.part"), "half of a launcher");
    // This leftover has the same name as the wanted launcher, so taking it for the result of the
    // new unpack would install "half".
    WriteAll(home_ + QStringLiteral(".launcher-update/0A1B2C/launcher"), "half");
    WriteTestZip(nginx_.Root() / "launcher" / "new.zip", {{.name = "launcher", .bytes = kNewLauncher, .mode = 0755}});
    TLauncherUpdateSettings settings = Settings();
    settings.url = nginx_.Url(QStringLiteral("/launcher/new.zip"));
    settings.zip = true;

    ASSERT_TRUE(CheckLauncherUpdate(settings));
    EXPECT_EQ(ReadAll(runningExe_), kNewLauncher);
    EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("launcher")});
}

TEST_F(LauncherUpdateTest, ALauncherWithoutThePublishedDigestReplacesNothing)
{
    WriteTestZip(nginx_.Root() / "launcher" / "swapped.zip",
                 {{.name = "launcher", .bytes = "#!/bin/sh\necho another\n", .mode = 0755},
                  {.name = "lib/helper.txt", .bytes = "x"}});
    // The bytes are right but the name is not: a matching digest under another name does not count
    // as the launcher.
    WriteTestZip(nginx_.Root() / "launcher" / "without.zip",
                 {{.name = "other-launcher", .bytes = kNewLauncher, .mode = 0755}});
    const struct
    {
        const char* what;
        const char* path;
        bool zip;
        QString md5;
        QString failure;
    } cases[] = {
        {"a plain file swapped", "/launcher/new", false, Md5Of("another launcher"),
         QStringLiteral("登陆器校验失败，未更新")},
        {"the launcher in an archive swapped", "/launcher/swapped.zip", true, Md5Of(kNewLauncher),
         QStringLiteral("登陆器校验失败，未更新")},
        {"an archive without the launcher", "/launcher/without.zip", true, Md5Of(kNewLauncher),
         QStringLiteral("登陆器更新失败：压缩包中没有 launcher")},
        {"no archive", "/launcher/new", true, Md5Of(kNewLauncher), QStringLiteral("登陆器更新失败：压缩包无法解压")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's list keeps growing across calls, so it is emptied to compare the messages
        // of one case alone.
        statuses.clear();
        TLauncherUpdateSettings settings = Settings();
        settings.url = nginx_.Url(QString::fromLatin1(c.path));
        settings.zip = c.zip;
        settings.md5 = c.md5;

        EXPECT_FALSE(CheckLauncherUpdate(settings));
        EXPECT_EQ(statuses, QStringList({QStringLiteral("检查登陆器版本..."), QStringLiteral("开始下载登陆器..."),
                                         QStringLiteral("error: ") + c.failure}));
        EXPECT_EQ(ReadAll(runningExe_), "the old launcher");
        // swapped.zip also holds lib/helper.txt. Its absence here shows that a wrong launcher
        // digest holds back the whole archive, not just the launcher.
        EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("launcher")});
    }
}

TEST_F(LauncherUpdateTest, TheLauncherComesThroughTheToolOfItsKind)
{
    // A share page leads to the launcher; the page itself is never taken for it.
    QString link = nginx_.Url(QStringLiteral("/launcher/new?from=share"));
    // The page keeps JSON inside a script string, so its slashes are escaped twice: each one
    // becomes two backslashes and a slash, and /launcher/new turns into \\/launcher\\/new. The
    // lookup has to undo this to get a usable link.
    link.replace(u'/', QStringLiteral("\\\\/"));
    nginx_.WriteFile("pages/baidu.html",
                     QByteArray(R"(<script>var d = {\"dlink\":\")") + link.toUtf8() + QByteArray(R"(\"};</script>)"));
    TLauncherUpdateSettings settings = Settings();
    settings.url = nginx_.Url(QStringLiteral("/pages/baidu.html"));
    settings.kind = TupDownKind::dkBAIDUNetDisk;
    settings.services = {nginx_.Url(QStringLiteral("/share")), nginx_.Url(QStringLiteral("/album"))};

    ASSERT_TRUE(CheckLauncherUpdate(settings));
    EXPECT_EQ(ReadAll(runningExe_), kNewLauncher);
    // The query occurs only in the link on the page, so this log entry proves that the link was
    // followed.
    EXPECT_NE(nginx_.AccessLog().find("GET /launcher/new?from=share"), std::string::npos) << nginx_.AccessLog();
}

TEST_F(LauncherUpdateTest, TheSuccessTextComesOnlyOnceTheNewLauncherIsInPlace)
{
    // A folder stands where the new launcher goes: it cannot be put there.
    QDir().mkpath(home_ + QStringLiteral("launcher2/inside"));
    TLauncherUpdateSettings settings = Settings();
    // The name differs from the running launcher's. Download and digest succeed as usual, which
    // leaves the final replacement as the only step that can fail.
    settings.file = QStringLiteral("launcher2");

    EXPECT_FALSE(CheckLauncherUpdate(settings));
    EXPECT_EQ(statuses, QStringList({QStringLiteral("检查登陆器版本..."), QStringLiteral("开始下载登陆器..."),
                                     QStringLiteral("error: 登陆器替换失败")}));
    EXPECT_EQ(ReadAll(runningExe_), "the old launcher");
    EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("launcher"), QStringLiteral("launcher2")}));
}

TEST_F(LauncherUpdateTest, ALauncherJustInstalledForThisDigestDoesNotFetchItAgain)
{
    // The replacement that started this process installed the published digest, yet the running launcher
    // differs: another fetch would only replace and restart once more.
    TLauncherUpdateSettings settings = Settings();
    // The letter case may differ from the published digest; the two must still count as equal, or
    // the launcher would restart in a loop.
    settings.replacedDigest = settings.md5.toUpper();
    LogCapture log;
    EXPECT_FALSE(CheckLauncherUpdate(settings));
    EXPECT_TRUE(log.HasContaining("本次不再下载"));
    // The false result alone could also mean a failed download, so the server's log has to show
    // that no request was made.
    EXPECT_EQ(nginx_.AccessLog().find("/launcher/"), std::string::npos) << nginx_.AccessLog();
    EXPECT_EQ(ReadAll(runningExe_), "the old launcher");

    // Installed for an older digest: the operator has published a newer launcher since.
    settings.replacedDigest = Md5Of("an older launcher");
    EXPECT_TRUE(CheckLauncherUpdate(settings));
    EXPECT_EQ(ReadAll(runningExe_), kNewLauncher);
}

TEST_F(LauncherUpdateTest, TheNewLauncherTakesItsPlaceOnlyAfterEveryOtherFileOfItsArchive)
{
    const QString unpacked = home_ + QStringLiteral(".launcher-update/");
    WriteAll(unpacked + QStringLiteral("launcher"), kNewLauncher);
    WriteAll(unpacked + QStringLiteral("data.txt"), "new data");
    // A folder stands where data.txt goes: its rename fails.
    QDir().mkpath(home_ + QStringLiteral("data.txt/inside"));
    // The launcher is listed first on purpose: working through the list in order would install it
    // before data.txt fails, leaving a new launcher beside old data. Entry n of sources goes to
    // entry n of destinations.
    const TLauncherFiles files{
        .sources = {unpacked + QStringLiteral("launcher"), unpacked + QStringLiteral("data.txt")},
        .destinations = {runningExe_, home_ + QStringLiteral("data.txt")},
        .extractDir = unpacked,
    };

    // ReplaceLauncher reports failure as a non-empty text, so an empty one would mean success
    // here.
    EXPECT_FALSE(ReplaceLauncher(runningExe_, runningExe_, runningExe_, files, runningProcess_.processId()).isEmpty());
    EXPECT_EQ(ReadAll(runningExe_), "the old launcher");
}

TEST_F(LauncherUpdateTest, TheDigestDecidesWithoutRegardToLetterCase)
{
    const QString md5 = QString::fromStdString(MD5OfText("the old launcher"));
    EXPECT_FALSE(LauncherNeedsUpdate(runningExe_, md5));
    EXPECT_FALSE(LauncherNeedsUpdate(runningExe_, md5.toLower()));
    EXPECT_TRUE(LauncherNeedsUpdate(runningExe_, QString::fromStdString(MD5OfText("another"))));
    EXPECT_FALSE(LauncherNeedsUpdate(home_ + QStringLiteral("missing"), md5)) << "an unreadable launcher stays";

    TLauncherUpdateSettings same = Settings();
    same.md5 = md5.toLower();
    // CheckLauncherUpdate returns false both when nothing needs doing and when an update fails;
    // the log check at the end of this test tells the two apart.
    EXPECT_FALSE(CheckLauncherUpdate(same));
    TLauncherUpdateSettings none = Settings();
    none.url.clear();
    EXPECT_FALSE(CheckLauncherUpdate(none));
    // Without a digest nothing could vouch for a download: none is made.
    for (const QString& notADigest : {QString(), QStringLiteral("1234"), QString(32, u'g')}) {
        // An MD5 digest is 32 hexadecimal digits. The three values break this in turn: empty, four
        // digits long, and the right length but made of the letter g.
        TLauncherUpdateSettings withoutDigest = Settings();
        withoutDigest.md5 = notADigest;
        EXPECT_FALSE(CheckLauncherUpdate(withoutDigest));
    }
    // One look at the log covers each CheckLauncherUpdate call above, as they share this server.
    EXPECT_EQ(nginx_.AccessLog().find("/launcher/"), std::string::npos);
    EXPECT_EQ(ReadAll(runningExe_), "the old launcher");
}

TEST_F(LauncherUpdateTest, AFailedDownloadKeepsTheOldLauncher)
{
    TLauncherUpdateSettings settings = Settings();
    settings.url = nginx_.Url(QStringLiteral("/status/404"));
    EXPECT_FALSE(CheckLauncherUpdate(settings));
    settings = Settings();
    // Appended to home_, this name would point into the parent folder, so the update must end
    // without replacing anything although the download itself is available.
    settings.file = QStringLiteral("../outside");
    EXPECT_FALSE(CheckLauncherUpdate(settings));
    EXPECT_EQ(ReadAll(runningExe_), "the old launcher");
    EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("launcher")});
}

// A launcher with operator keys installs its update only with the LoginVerSha256 of the download: of the
// file, or of the archive itself before anything is unpacked from it.
TEST_F(LauncherUpdateTest, UnderTheOperatorsKeyTheDownloadMustHaveItsSha256)
{
    WriteTestZip(nginx_.Root() / "launcher" / "new.zip", {{.name = "launcher", .bytes = kNewLauncher, .mode = 0755}});
    const auto sha256Of = [this](const char* served) {
        return QString::fromLatin1(
            QCryptographicHash::hash(ReadAll(QString::fromStdString((nginx_.Root() / served).string())),
                                     QCryptographicHash::Sha256)
                .toHex());
    };
    const struct
    {
        const char* name;
        bool zip;
        QString sha256;
        bool installed;
        QString failure;
    } cases[] = {
        {"the file's own digest", false, sha256Of("launcher/new"), true, {}},
        {"in upper case", false, sha256Of("launcher/new").toUpper(), true, {}},
        {"the archive's digest", true, sha256Of("launcher/new.zip"), true, {}},
        {"the digest of the file inside the archive", true, sha256Of("launcher/new"), false,
         QStringLiteral("error: 文件校验不符，未安装：launcher")},
        {"another file's digest", false, QString(64, u'0'), false,
         QStringLiteral("error: 文件校验不符，未安装：launcher")},
        {"none", false, {}, false, QStringLiteral("error: 文件缺少校验值，未安装：launcher")},
        {"not a digest", false, QStringLiteral("abc"), false,
         QStringLiteral("error: 文件校验值格式错误，未安装：launcher")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(runningExe_, "the old launcher");
        statuses.clear();
        TLauncherUpdateSettings settings = Settings();
        if (c.zip) {
            settings.url = nginx_.Url(QStringLiteral("/launcher/new.zip"));
            settings.zip = true;
        }
        settings.requireSha256 = true;
        settings.sha256 = c.sha256;
        EXPECT_EQ(CheckLauncherUpdate(settings), c.installed);
        EXPECT_EQ(ReadAll(runningExe_), c.installed ? QByteArray(kNewLauncher) : QByteArray("the old launcher"));
        if (!c.installed) {
            EXPECT_EQ(statuses.last(), c.failure);
            EXPECT_EQ(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("launcher")});
        }
    }
}
