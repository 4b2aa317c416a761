/*
 * Runs the download manager against a real nginx and fake game clients, from the request to the
 * file in the game folder. A request makes the manager fetch a part or a packed file, check it,
 * write it and send a notice to the clients, which then report that they reloaded it. All this
 * runs beside the test, so a test first waits for a notice or a log line and only then looks at
 * the files. The last two tests do without the fixture and cover the retry of a missing
 * description and the command line of the resource tool.
 */
#include "common/EventWait.h"
#include "common/OpenSslTool.h"
#include "common/RunProgram.h"
#include "game/MiniClientLog.h"
#include "game/MiniResDescription.h"
#include "game/MiniResourceFixture.h"
#include "game/MiniTestDescription.h"
#include "net/SignedDocumentCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace minitest;

TEST_F(MiniEndToEndTest, APartAndASoundReachBothClientsAndAreUnlockedOnceBothReloaded)
{
    // Index 3 lies in part 1 of the library, the bytes 1000 to 1999. The name is spelled in
    // another case than the file "Data/Prguse.wzl", and the notices and log lines repeat the
    // spelling of the request.
    first.Request(0, "data/PRGUSE.wzl", 3);
    // The request says ".mp3", but the file that is fetched, written and announced is "Wav/7.wav".
    second.Request(2, "Wav/7.mp3");
    // Each client asked for one file only, yet both must hear of both files.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Noticed(first, "data/PRGUSE.wzl") && Noticed(second, "data/PRGUSE.wzl") &&
                   Noticed(first, "Wav/7.wav") && Noticed(second, "Wav/7.wav");
        },
        kPatience))
        << LogText().toStdString();
    // Merged byte for byte at its range; the other parts are still missing.
    const QByteArray merged = Read(game / "Data/Prguse.wzl");
    // The file has its full size after a single part, with zeros where parts are missing. That is
    // why the size alone does not tell whether it is complete.
    ASSERT_EQ(merged.size(), library.size());
    EXPECT_EQ(merged.mid(1000, 1000), library.mid(1000, 1000));
    EXPECT_EQ(merged.left(1000), QByteArray(1000, '\0'));
    EXPECT_EQ(merged.mid(2000), QByteArray(1000, '\0'));
    EXPECT_EQ(Read(game / "Wav/7.wav"), sound);
    // Both clients reported their reloads, and both files were released for it, not by the time-out.
    ASSERT_TRUE(
        WaitFor([&] { return LogText().count(QStringLiteral("所有客户端刷新完毕 进行解锁。")) == 2; }, kPatience))
        << LogText().toStdString();
    // One report for each of the two notices. A file is released only when both clients have
    // reported it.
    EXPECT_EQ(first.Reloaded().size(), 2U);
    EXPECT_EQ(second.Reloaded().size(), 2U);
    EXPECT_TRUE(LogText().contains(QStringLiteral("文件:data/PRGUSE.wzl 所有客户端刷新完毕 进行解锁。")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("文件:Wav/7.wav 所有客户端刷新完毕 进行解锁。")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("超时强制进行解锁")));
    // Nobody asked for anything in part 0, so the server must not have seen a request for it.
    EXPECT_EQ(nginx.AccessLog().find("Prguse.wzl0"), std::string::npos);
}

// A part that fails its check must leave no trace: no bytes in the library, no notice to the
// clients, and no mark that would keep it from being fetched again.
TEST_F(MiniEndToEndTest, ACorruptedPartIsNotMergedAndIsRequestedAgain)
{
    // The digit at the end of the served name is the part number, so this is part 2 with the bytes
    // 2000 to 2999.
    const std::string partFile = "mini/Data/Prguse.wzl2";
    const QByteArray good = Read(nginx.Root() / partFile);
    QByteArray bad = good;
    // Changes one byte and keeps the length, so a comparison of sizes could not find the damage.
    bad[10] = static_cast<char>(bad[10] ^ 0x55);
    nginx.WriteFile(partFile, bad);
    first.Request(0, "Data/Prguse.wzl", 5);
    ASSERT_TRUE(WaitFor([&] { return LogText().contains(QStringLiteral("微端下载失败 : Data/Prguse.wzl , Part 2")); },
                        kPatience))
        << LogText().toStdString();
    // The library already exists at its full size, but nothing of the bad part was written into
    // it.
    EXPECT_EQ(Read(game / "Data/Prguse.wzl"), QByteArray(library.size(), '\0'));
    EXPECT_TRUE(first.Notices().empty());

    // The part is empty again: the next request fetches it anew.
    nginx.WriteFile(partFile, good);
    // Index 4 lies in part 2 just like index 5 above, so this asks for the same part under another
    // index.
    first.Request(0, "Data/Prguse.wzl", 4);
    ASSERT_TRUE(WaitFor([&] { return Noticed(first, "Data/Prguse.wzl"); }, kPatience)) << LogText().toStdString();
    EXPECT_EQ(Read(game / "Data/Prguse.wzl").mid(2000), library.mid(2000));
}

TEST_F(MiniEndToEndTest, APartAlreadyOnDiskIsNotFetched)
{
    QByteArray present(library.size(), '\0');
    // Fills in exactly part 0, the first 1000 bytes; the other two parts stay zero.
    present.replace(0, 1000, library.left(1000));
    Write(game / "Data/Prguse.wzl", present);
    first.Request(0, "Data/Prguse.wzl", 1);
    // The client gets its notice even though nothing was downloaded, since otherwise it would go
    // on waiting for a file that is there.
    ASSERT_TRUE(WaitFor([&] { return Noticed(first, "Data/Prguse.wzl"); }, kPatience)) << LogText().toStdString();
    EXPECT_EQ(nginx.AccessLog().find("Prguse.wzl0"), std::string::npos);
    EXPECT_TRUE(LogText().contains(QStringLiteral("文件已完整,无需下载 : Data/Prguse.wzl , Part 0")));
}

// What a launcher with operator keys checks every part and ".z" file against, as sha256sum sees the files
// the tool wrote.
TEST_F(MiniEndToEndTest, TheToolNamesTheSha256OfEveryPartAndPackedFileItServes)
{
    namespace fs = std::filesystem;
    const fs::path mini = nginx.Root() / "mini";
    const TMiniResDescriptionResult parsed = ParseMiniResDescription(Read(mini / "minires.json"));
    ASSERT_TRUE(parsed.package) << parsed.error.toStdString();
    // sha256sum prints 64 hexadecimal digits and then the file name; only the digits are kept. It
    // is a separate program, so the digests are not compared with the launcher's own computation.
    const auto sha256sum = [](const fs::path& file) {
        return QByteArray::fromStdString(openssltool::Shell("sha256sum " + openssltool::Quoted(file)).substr(0, 64));
    };
    const TImageFilePartInfo* served = parsed.package->FindImageFile(QStringLiteral("Data/Prguse.wzl"));
    ASSERT_NE(served, nullptr);
    // 3000 bytes in parts of 1000 give three parts. The count is asserted because the loop indexes
    // the vector.
    ASSERT_EQ(served->PartSha256.size(), 3u);
    for (std::size_t part = 0; part < 3; ++part) {
        EXPECT_EQ(served->PartSha256[part], sha256sum(mini / ("Data/Prguse.wzl" + std::to_string(part)))) << part;
    }
    for (const char* name : {"Wav/7.wav", "Data/Prguse.wzx"}) {
        const TPlainFileInfo* file = parsed.package->FindPlainFile(QString::fromLatin1(name));
        ASSERT_NE(file, nullptr) << name;
        // The digest belongs to the packed ".z" file as it is served, not to the file unpacked
        // from it.
        EXPECT_EQ(file->PackedSha256, sha256sum(mini / (std::string(name) + ".z"))) << name;
    }
}

// A launcher with the operator's key: the description must be signed, and a part or a ".z" file is written
// only with the SHA-256 the description names for it, however right its MD5.
TEST_F(MiniEndToEndTest, UnderTheOperatorsKeyOnlyWhatTheSignedDescriptionPinsIsWritten)
{
    const std::filesystem::path keys = temp.Path() / "keys";
    std::filesystem::create_directories(keys);
    const openssltool::KeyPair key = openssltool::MakeEd25519Key(keys, "operator");
    const std::vector<Ed25519PublicKey> publicKeys{openssltool::PublicKeyOf(key)};
    const std::filesystem::path description = nginx.Root() / "mini/minires.json";

    // The tool writes serial and expiry for a signed publication; then part 1 is pinned to other bytes and
    // the sound to no digest.
    const ProgramRun run = RunProgram(LAUNCHER_MINIRES_TOOL, {"--input", (temp.Path() / "full").string(), "--output",
                                                              (nginx.Root() / "mini").string(), "--part-size", "1000",
                                                              "--serial", "3", "--expires", "2099-01-01T00:00:00Z"});
    // The steps below edit the description this run wrote, so they make no sense if the tool
    // failed.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QJsonObject object = QJsonDocument::fromJson(Read(description)).object();
    EXPECT_EQ(object.value(QStringLiteral("serial")).toInteger(), 3);
    EXPECT_EQ(object.value(QStringLiteral("expires")).toString(), QStringLiteral("2099-01-01T00:00:00Z"));
    QJsonArray images = object.value(QStringLiteral("ImageFiles")).toArray();
    // Qt's JSON values are copies. A change to a part therefore has to be put back level by level:
    // part into parts, parts into library, library into images, images into the object.
    QJsonObject library0 = images.at(0).toObject();
    QJsonArray parts = library0.value(QStringLiteral("Parts")).toArray();
    QJsonObject part1 = parts.at(1).toObject();
    // 64 times "a" has the form of a SHA-256 but does not match the served bytes, so part 1 must
    // end in "sha256-mismatch" and not in "sha256-missing".
    part1.insert(QStringLiteral("Sha256"), QString(64, u'a'));
    parts.replace(1, part1);
    library0.insert(QStringLiteral("Parts"), parts);
    images.replace(0, library0);
    object.insert(QStringLiteral("ImageFiles"), images);
    QJsonArray plain = object.value(QStringLiteral("PlainFiles")).toArray();
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QJsonObject file = plain.at(i).toObject();
        if (file.value(QStringLiteral("FileName")).toString().startsWith(QStringLiteral("Wav/"))) {
            file.remove(QStringLiteral("PackedSha256"));
            // Puts the changed copy back at the same position, so the size of the array and the
            // loop stay valid.
            plain.replace(i, file);
        }
    }
    object.insert(QStringLiteral("PlainFiles"), plain);

    // Starts a new manager with the operator's key and a log file of its own. With one log for
    // both runs, a wait could be satisfied by a line of the earlier run.
    const auto serve = [&](const std::string& name) {
        // The old manager goes first, so that it no longer writes when the log path changes and
        // only one manager works on the game folder.
        manager.reset();
        SetMiniLogPath(QString::fromStdString((temp.Path() / name).string()));
        TDownLoaderOptions options;
        options.transferTimeout = std::chrono::seconds(5);
        options.trust = MakeDocumentTrust(publicKeys, false, temp.Path().string(), "title");
        manager = std::make_unique<TDownLoaderManager>(options);
        manager->SetResourceSource(QUrl(nginx.Url(QStringLiteral("/mini/minires.json"))),
                                   QString::fromStdString(game.string()));
        // In a lambda, ASSERT_TRUE leaves only the lambda: the failure is recorded, but the test
        // itself goes on.
        ASSERT_TRUE(manager->StartListening());
    };
    // Reads the file anew at each call, which the waits below need to see lines that were added
    // meanwhile.
    const auto log = [&](const std::string& name) { return QString::fromUtf8(Read(temp.Path() / name)); };

    // Unsigned, as the tool wrote it: refused, and nothing is served from it.
    serve("unsigned.txt");
    ASSERT_TRUE(
        WaitFor([&] { return log("unsigned.txt").contains(QStringLiteral("微端资源描述下载失败")); }, kPatience));
    EXPECT_TRUE(log("unsigned.txt").contains(QStringLiteral("签名校验拒绝 [signature-missing]")))
        << log("unsigned.txt").toStdString();

    // The edited description must be on disk before the next line, because the signature is made
    // over the file at that path. In the other order it would cover the old content and the
    // description would be refused.
    nginx.WriteFile("mini/minires.json", QJsonDocument(object).toJson(QJsonDocument::Compact));
    nginx.WriteFile("mini/minires.json.sig", QByteArray::fromStdString(openssltool::SignatureOf(key, description)));
    serve("signed.txt");
    TFakeMicroClient client;
    ASSERT_TRUE(client.Connect(manager->Port()));
    // Index 1 lies in part 0, whose digest was left alone, and index 3 in part 1, whose digest was
    // replaced. One library thus shows both outcomes.
    client.Request(0, "Data/Prguse.wzl", 1);
    client.Request(0, "Data/Prguse.wzl", 3);
    client.Request(2, "Wav/7.mp3");
    ASSERT_TRUE(WaitFor([&] { return Noticed(client, "Data/Prguse.wzl"); }, kPatience))
        << log("signed.txt").toStdString();
    // Both refusals are awaited before the files are checked. Without these waits, a missing file
    // could just mean that the download had not finished yet.
    ASSERT_TRUE(
        WaitFor([&] { return log("signed.txt").contains(QStringLiteral("[sha256-missing] Wav/7.wav.z")); }, kPatience))
        << log("signed.txt").toStdString();
    ASSERT_TRUE(WaitFor(
        [&] { return log("signed.txt").contains(QStringLiteral("[sha256-mismatch] Data/Prguse.wzl1")); }, kPatience))
        << log("signed.txt").toStdString();
    const QByteArray merged = Read(game / "Data/Prguse.wzl");
    EXPECT_EQ(merged.left(1000), library.left(1000)) << "the part the description pins is merged";
    EXPECT_EQ(merged.mid(1000, 1000), QByteArray(1000, '\0'));
    EXPECT_FALSE(std::filesystem::exists(game / "Wav/7.wav"));
}

// After a failed fetch the description is tried again once 10000 ticks have passed, and not
// before.
TEST(MiniResSource, AMissingDescriptionIsFetchedAgainLater)
{
    testpaths::TempDir temp;
    NginxServer nginx;
    const QString logPath = QString::fromStdString((temp.Path() / "MiniClientLog.txt").string());
    SetMiniLogPath(logPath);
    const auto logText = [&] { return QString::fromUtf8(Read(temp.Path() / "MiniClientLog.txt")); };
    // The manager's clock, moved by hand so that the test need not wait for real time. It is
    // atomic because the manager may read it on another thread while the test changes it.
    std::atomic<std::uint32_t> now{1000};
    {
        TDownLoaderManager manager(TDownLoaderOptions{.tick = [&now] { return now.load(); }, .normalWorkers = 0});
        manager.SetResourceSource(QUrl(nginx.Url(QStringLiteral("/mini/minires.json"))),
                                  QString::fromStdString(temp.Path().string()));
        ASSERT_TRUE(manager.StartListening());
        ASSERT_TRUE(WaitFor([&] { return logText().contains(QStringLiteral("微端资源描述下载失败")); }, kPatience));
        // The description is put in place before the clock moves, so a retry that came too early
        // would succeed and show up in the log.
        nginx.WriteFile("mini/minires.json", MiniTestDescription());
        // The clock goes from 1000 to 10999, one tick short of the retry. The single tick added
        // below makes it 11000, and the fetch must follow.
        now += 9999;
        EXPECT_FALSE(WaitFor([&] { return logText().contains(QStringLiteral("微端资源描述已载入")); },
                             std::chrono::milliseconds(200)));
        now += 1;
        EXPECT_TRUE(WaitFor(
            [&] { return logText().contains(QStringLiteral("微端资源描述已载入 : 2 个图片库, 4 个文件")); }, kPatience))
            << logText().toStdString();
    }
    // Exactly one failure means that there was no further attempt while the file was missing.
    EXPECT_EQ(logText().count(QStringLiteral("微端资源描述下载失败")), 1);
    SetMiniLogPath({});
}

// The exit code tells the kinds of failure apart: 2 for a command line that is wrong in itself, 1
// for folders that cannot be used, 0 for the help text.
TEST(MiniResTool, RefusesBadInputClearly)
{
    testpaths::TempDir temp;
    // A library without its index file; the row that expects "no index file" depends on it.
    Write(temp.Path() / "in/Data/Lonely.wzl", "data without an index");
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "Usage:"},
        {{}, 2, "--input and --output are required"},
        {{"--input"}, 2, "missing value"},
        {{"--bogus", "x"}, 2, "unknown option"},
        {{"--input", (temp.Path() / "none").string(), "--output", (temp.Path() / "out").string()}, 1, "not a folder"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "in/out").string()}, 1, "inside"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "out").string()}, 1, "no index file"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "out").string(), "--part-size", "x"},
         2,
         "--part-size"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "out").string(), "--serial", "3"},
         2,
         "--serial and --expires go together"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "out").string(), "--serial", "-1"},
         2,
         "--serial takes a whole number"},
        {{"--input", (temp.Path() / "in").string(), "--output", (temp.Path() / "out").string(), "--expires",
          "2027-02-30T00:00:00Z"},
         2,
         "--expires takes a UTC time"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram(LAUNCHER_MINIRES_TOOL, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says;
        // Searches both streams together, so a row need not say whether its text goes to standard
        // output or to standard error.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    }
}

} // namespace
