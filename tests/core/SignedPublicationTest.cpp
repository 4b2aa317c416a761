// A launcher whose copy carries the operator's key, started against a mirror on loopback that serves the
// operator's publication or a hostile change of it: nothing that the operator did not sign gets installed.

#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/ServerListDocument.h"
#include "core/ControllerFixture.h"
#include "core/StartupUpdateSteps.h"
#include "net/SignedDocumentCall.h"
#include "trust/SerialStore.h"
#include "update/TestZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>

using namespace std::chrono_literals;

namespace {

// Fixed dates keep the expiry checks independent of when the tests run: kFuture stays unexpired
// until 2099, while kPast has expired on a machine with a correct clock.
const QString kFuture = QStringLiteral("2099-01-01T00:00:00Z");
const QString kPast = QStringLiteral("2020-01-01T00:00:00Z");

// The three contents differ, so reading one file back tells whether it was left alone, updated
// from the signed publication or replaced with the mirror's bytes.
const QByteArray kOldItems = "the items the player has";
const QByteArray kNewItems = "the items the operator published";
const QByteArray kEvilBytes = "a program the operator never saw";

// Gives lowercase hex, the form in which the mod information carries its MD5 fields.
QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A missing file reads as empty bytes, the same as an empty file. Comparing with non-empty content
// therefore also proves that the file exists, but absence has to be checked with QFile::exists.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the operator publishes: the mod information with its update list (and, when asked, the launcher
// update), the server list, the version file and the patch package, each document with serial and expiry.
struct Publication
{
    // The serial also shapes what is published: 5 gives the version "1.5" and a patch whose file
    // reads "patched in 5", so a test can tell which publication was installed.
    qint64 serial = 5;
    QString expires = kFuture;
    // PublishAll serves these bytes and derives the entry's digests from them, so the two agree
    // until a test overwrites the served file.
    QByteArray items = kNewItems;
    // The launcher update: a plain file or an archive holding `launcherInArchive`.
    QByteArray launcher;
    // Decides what the digests cover: LoginVerMD5 is taken over the launcher itself,
    // LoginVerSha256 over the download, which is the archive when this is set.
    bool launcherZip = false;
    // Any name other than "launcher" yields an archive whose digest is right but which lacks the
    // file that LoginVerFile names.
    QByteArray launcherInArchive = "launcher";
    // The update entry names its SHA-256.
    bool itemDigest = true;
};

// Public, since the hostile mirrors of the tables are functions of the fixture.
class SignedPublicationTest : public ControllerTest
{
public:
    void SetUp() override
    {
        ControllerTest::SetUp();
        keys_ = temp_.Path() / "keys";
        std::filesystem::create_directories(keys_);
        operatorKey_ = openssltool::MakeEd25519Key(keys_, "operator");
        strangerKey_ = openssltool::MakeEd25519Key(keys_, "stranger");
        // Only the operator's key is listed, so a well-formed signature by strangerKey_ still has
        // no key to vouch for it. A test that needs another key state replaces this function
        // before RunLauncher.
        trustKeys_ = [this] {
            TrustKeys keys;
            keys.state = TrustKeysState::Found;
            keys.keys = {openssltool::PublicKeyOf(operatorKey_)};
            return keys;
        };
        // Points the update steps at folders under temp_, so that installing touches the test's
        // files only.
        createUpdates_ = [this](TUpdateStepsContext context) {
            context.gameFolder = [this] { return Game(); };
            context.launcherFolder = LauncherHome();
            auto steps = std::make_unique<TStartupUpdateSteps>(std::move(context));
            // Far below the 60000 that RunLauncher allows, so a stalled transfer can end as a
            // failure before the test gives up waiting.
            steps->Limits.transferTimeout = 10s;
            // The raw pointer is taken before ownership goes to the caller. It only observes, so
            // it must not be used once the owner has destroyed the steps.
            steps_ = steps.get();
            return steps;
        };
        ResetFolders();
    }

    // The player's folders as they were before any update, and no serial seen yet.
    void ResetFolders()
    {
        // Clearing the whole folder also removes files that an earlier case added, such as
        // patched.dat, whose absence later cases check.
        QDir(Game()).removeRecursively();
        QDir(LauncherHome()).removeRecursively();
        // Without this, a serial accepted in one case would carry over and could decide the
        // outcome of the next.
        QFile::remove(SerialFile());
        QDir().mkpath(Game(QStringLiteral("Data")));
        QDir().mkpath(LauncherHome());
        WriteLocal(Game(QStringLiteral("Data/items.dat")), kOldItems);
        WriteLocal(Game(QStringLiteral("Game.exe")), "the game");
        // The local version 1.0 differs from the published "1.5", which gives the launcher a patch
        // to fetch. Tests also read this file back to see that a refused patch did not change the
        // version.
        WriteLocal(Game(QStringLiteral("mod_tzmr_version.txt")), R"({"version":"1.0"})");
        WriteLocal(LauncherHome() + QStringLiteral("launcher"), "the launcher the player runs");
    }

    // Without an argument this is the game folder with a trailing slash, which is what the update
    // steps receive.
    QString Game(const QString& relative = {}) const
    {
        return QString::fromStdString((temp_.Path() / "game").string()) + u'/' + relative;
    }
    QString SerialFile() const
    {
        // The path is worked out by SerialStore from the state folder and the record's title, so
        // the tests look at the file the launcher uses only while both match what the launcher
        // sees.
        return QString::fromStdString(
            SerialStore::FilePath(std::getenv("XDG_STATE_HOME") + std::string("/Vrenn"), record_.sTitle));
    }

    // Another start of the test: a launcher that never ran, on a mirror written afresh.
    void ResetCase()
    {
        // Dropping the controller makes the next RunLauncher call Start rather than Restart. It
        // goes before the folders are rebuilt, so the old launcher is not around while they
        // change.
        controller_.reset();
        // RunLauncher reads null as "no update steps to wait for", so a pointer left from the
        // previous case must not remain here.
        steps_ = nullptr;
        ResetFolders();
    }

    std::filesystem::path TempPath() const { return temp_.Path(); }
    // Ends with a slash because callers append the file name directly.
    QString LauncherHome() const { return QString::fromStdString((temp_.Path() / "home").string()) + u'/'; }

    static void WriteLocal(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed assertion leaves only this helper and marks the test as failed; the caller
        // carries on. Such an assertion also needs the function to return void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Serves the document and its signature by `signer`.
    void Publish(const std::string& path, const QByteArray& bytes, const openssltool::KeyPair& signer)
    {
        // The document has to be written first, since SignatureOf reads the file under the
        // server's root. The signature is then served beside it, for example mod.json.sig for
        // mod.json.
        nginx_.WriteFile(path, bytes);
        nginx_.WriteFile(path + ".sig",
                         QByteArray::fromStdString(openssltool::SignatureOf(signer, nginx_.Root() / path)));
    }
    void Publish(const std::string& path, const QByteArray& bytes) { Publish(path, bytes, operatorKey_); }

    static QByteArray WithFreshness(QJsonObject object, const Publication& publication)
    {
        // Both values go into the document before it is serialised, so the signature covers them
        // and a mirror cannot alter the serial or extend the expiry without breaking it.
        object.insert(QStringLiteral("serial"), publication.serial);
        object.insert(QStringLiteral("expires"), publication.expires);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // The items are passed apart from the publication so that a hostile case can name the digests
    // of kEvilBytes while the serial and expiry stay as the operator would set them.
    QByteArray ModInformation(const Publication& publication, const QByteArray& items) const
    {
        // Path and FileName together name Data/items.dat, the file that ResetFolders filled with
        // kOldItems.
        QJsonObject entry{{QStringLiteral("Url"), nginx_.Url(QStringLiteral("/files/items.dat"))},
                          {QStringLiteral("Code"), Md5(items)},
                          {QStringLiteral("Path"), QStringLiteral("Data")},
                          {QStringLiteral("FileName"), QStringLiteral("items.dat")},
                          {QStringLiteral("DownType"), QStringLiteral("dtSystem")}};
        // Leaving out the SHA-256 still leaves the MD5 in Code, so such an entry is not without
        // any checksum, only without the one a copy with keys asks for.
        if (publication.itemDigest) {
            entry.insert(QStringLiteral("Sha256"), Sha256(items));
        }
        QJsonObject launcher{{QStringLiteral("UpdateItems"), QJsonArray{entry}}};
        // An empty launcher leaves out all the LoginVer fields, so the document then offers no
        // launcher update.
        if (!publication.launcher.isEmpty()) {
            const QByteArray served = LauncherDownload(publication);
            launcher.insert(QStringLiteral("LoginVerURL"), nginx_.Url(QStringLiteral("/files/launcher-update")));
            launcher.insert(QStringLiteral("LoginVerFile"), QStringLiteral("launcher"));
            // For a plain file the two digests cover the same bytes. For an archive the MD5
            // describes the launcher inside and the SHA-256 the archive as served.
            launcher.insert(QStringLiteral("LoginVerMD5"), Md5(publication.launcher));
            launcher.insert(QStringLiteral("LoginVerSha256"), Sha256(served));
            launcher.insert(QStringLiteral("LoginVerZip"), publication.launcherZip);
        }
        const QJsonObject mod{{QStringLiteral("srvlist"), nginx_.Url(QStringLiteral("/srvlist.json"))},
                              {QStringLiteral("winURL"), nginx_.Url(QStringLiteral("/mods/"))},
                              {QStringLiteral("id"), QStringLiteral("1")},
                              {QStringLiteral("name"), QStringLiteral("signed")}};
        return WithFreshness({{QStringLiteral("resVer"), QString()},
                              {QStringLiteral("modData"), QJsonArray{mod}},
                              {QStringLiteral("launcher"), launcher}},
                             publication);
    }

    // The launcher update as it is downloaded.
    QByteArray LauncherDownload(const Publication& publication) const
    {
        if (!publication.launcherZip) {
            return publication.launcher;
        }
        // The archive is built afresh on each call, once for the served file and once for the
        // digest in the mod information. The two match only as long as WriteTestZip gives the same
        // bytes for the same input.
        const std::filesystem::path archive = temp_.Path() / "launcher.zip";
        WriteTestZip(archive, {{publication.launcherInArchive, publication.launcher}});
        return ReadBytes(QString::fromStdString(archive.string()));
    }

    // Everything of the publication on the mirror, signed by the operator.
    void PublishAll(const Publication& publication)
    {
        // The payload files get no signature of their own. They are tied to the operator through
        // the digests in the signed documents.
        nginx_.WriteFile("files/items.dat", publication.items);
        if (!publication.launcher.isEmpty()) {
            nginx_.WriteFile("files/launcher-update", LauncherDownload(publication));
        }
        // The patch is built before the version file because that file carries the SHA-256 of the
        // finished archive.
        const std::filesystem::path patch = temp_.Path() / "patch.zip";
        WriteTestZip(patch, {{"patched.dat", "patched in " + QByteArray::number(publication.serial)}});
        const QByteArray patchBytes = ReadBytes(QString::fromStdString(patch.string()));
        nginx_.WriteFile("mods/mod_tzmr_patch.zip", patchBytes);
        Publish("mods/mod_tzmr_version.txt",
                WithFreshness({{QStringLiteral("version"), QStringLiteral("1.%1").arg(publication.serial)},
                               {QStringLiteral("patchSha256"), Sha256(patchBytes)}},
                              publication));
        // The list is parsed back into an object so that serial and expiry can be added before it
        // is signed. The arguments 1 and 2 give the two servers that the tests count.
        QJsonObject list = QJsonDocument::fromJson(MakeServerListDocument(1, 2)).object();
        Publish("srvlist.json", WithFreshness(list, publication));
        Publish("mod.json", ModInformation(publication, publication.items));
    }

    // A start of the launcher to the end of its background run.
    void RunLauncher()
    {
        // An existing controller is restarted with folders and serials kept, which is how a test
        // plays a second start. After ResetCase, or in a new test, there is none and Start is
        // given the address of the mod information.
        if (controller_) {
            Restart();
        } else {
            Start(nginx_.Url(QStringLiteral("/mod.json")));
        }
        view_->currentBars.resize(2);
        view_->allBars.resize(1);
        bool finished = false;
        // Connected before BeginStartup so that the signal cannot be missed, even if startup ends
        // at once.
        QObject::connect(controller_.get(), &TuClientApp::StartupFinished, [&finished] { finished = true; });
        controller_->BeginStartup();
        ASSERT_TRUE(WaitFor([&finished] { return finished; }, 60000));
        // The update steps may still be running when StartupFinished arrives, so they are waited
        // for separately. A null steps_ means that none were created in this run.
        ASSERT_TRUE(WaitFor([this] { return steps_ == nullptr || !steps_->Running(); }, 60000));
        // The condition never holds, so the full interval passes. That gives late work a chance to
        // show before a test checks that something did not happen.
        WaitFor([] { return false; }, 300);
    }

    // Nothing of the operator's new publication, nor of the mirror's, is in place.
    void ExpectNothingInstalled(const QByteArray& items = kOldItems)
    {
        // Compares contents and not just existence, since both this file and the launcher are
        // there before the run.
        EXPECT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), items);
        EXPECT_FALSE(QFile::exists(Game(QStringLiteral("patched.dat"))));
        EXPECT_EQ(ReadBytes(LauncherHome() + QStringLiteral("launcher")), "the launcher the player runs");
    }

    // Matches a whole status line, not part of one, and searches the history, so a message that
    // was later replaced on screen still counts.
    bool Shown(const QString& status) const { return view_->statusHistory.contains(status); }

    int Servers() const { return controller_->ServerInfo().ServerList.Count(); }

    NginxServer nginx_;
    std::filesystem::path keys_;
    openssltool::KeyPair operatorKey_;
    openssltool::KeyPair strangerKey_;
    // Not owned: set when createUpdates_ runs and cleared by ResetCase.
    TStartupUpdateSteps* steps_ = nullptr;
};

TEST_F(SignedPublicationTest, ACorrectlySignedPublicationInstallsAndItsSerialsAreKept)
{
    // The default publication has serial 5, so the patch reads "patched in 5" and the serial file
    // must hold "5 " followed by each document's full address.
    PublishAll({});
    RunLauncher();
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), kNewItems);
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("patched.dat"))), "patched in 5");
    EXPECT_EQ(Servers(), 2);
    EXPECT_TRUE(Shown(QStringLiteral("关键更新已完成,可以进入游戏了")));
    // One serial per document address, in the private state folder with the settings.
    const QString serials = SerialFile();
    const QByteArray kept = ReadBytes(serials);
    for (const char* document : {"/mod.json", "/srvlist.json", "/mods/mod_tzmr_version.txt"}) {
        EXPECT_TRUE(kept.contains("5 " + nginx_.Url(QString::fromLatin1(document)).toUtf8()))
            << document << kept.toStdString();
    }
    // The mask leaves only the read bits of group and others, so zero means that neither may read
    // the serials.
    EXPECT_EQ(QFile(serials).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// A copy packed without keys takes the same publication without its signatures, digests, serials or expiry,
// as copies always did, and keeps no serials.
TEST_F(SignedPublicationTest, ACopyWithoutKeysTakesAnUnsignedPublicationAsBefore)
{
    trustKeys_ = [] { return TrustKeys{}; };
    Publication unsignedOne;
    // Only the entry's SHA-256 is left out here and the signatures are removed below. PublishAll
    // still writes serial, expiry and patchSha256, which shows that their presence does not
    // disturb a copy without keys.
    unsignedOne.itemDigest = false;
    PublishAll(unsignedOne);
    for (const char* document : {"mod.json", "srvlist.json", "mods/mod_tzmr_version.txt"}) {
        nginx_.RemoveFile(std::string(document) + ".sig");
    }
    RunLauncher();
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), kNewItems);
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("patched.dat"))), "patched in 5");
    EXPECT_EQ(Servers(), 2);
    EXPECT_EQ(nginx_.AccessLog().find(".sig"), std::string::npos) << "no signature is even asked for";
    EXPECT_FALSE(QFile::exists(SerialFile()));
}

// A document that the operator's key does not vouch for counts as an address that failed: the launcher
// shows what it shows for an unreachable address, never the local test servers, and installs nothing.
TEST_F(SignedPublicationTest, ARefusedModInformationIsAFailedFetchThatInstallsNothing)
{
    struct Case
    {
        const char* name;
        // Applied after PublishAll, so each function only has to change what its attack needs on
        // an otherwise sound mirror.
        std::function<void(SignedPublicationTest&)> hostileMirror;
        QString refusal;
    };
    const Case cases[] = {
        {"a tampered file with the document rewritten to its MD5",
         [](SignedPublicationTest& t) {
             // The rewritten document carries the MD5 and SHA-256 of these very bytes, so the
             // digests agree with the file and only the signature can give the change away.
             t.nginx_.WriteFile("files/items.dat", kEvilBytes);
             // The old signature stays beside the rewritten document.
             t.nginx_.WriteFile("mod.json", t.ModInformation({}, kEvilBytes));
         },
         QStringLiteral("更新信息签名无效，已拒绝")},
        {"the same without a signature",
         [](SignedPublicationTest& t) {
             t.nginx_.WriteFile("files/items.dat", kEvilBytes);
             t.nginx_.WriteFile("mod.json", t.ModInformation({}, kEvilBytes));
             t.nginx_.RemoveFile("mod.json.sig");
         },
         QStringLiteral("更新信息缺少签名，已拒绝")},
        {"a document signed with another key",
         [](SignedPublicationTest& t) {
             t.nginx_.WriteFile("files/items.dat", kEvilBytes);
             // This signature does match the document's bytes. It is refused because the
             // stranger's key is not among those that trustKeys_ returns.
             t.Publish("mod.json", t.ModInformation({}, kEvilBytes), t.strangerKey_);
         },
         QStringLiteral("更新信息签名无效，已拒绝")},
        {"a signature that is no signature",
         [](SignedPublicationTest& t) { t.nginx_.WriteFile("mod.json.sig", "<html>not found</html>"); },
         QStringLiteral("更新信息签名格式错误，已拒绝")},
        {"an expired document",
         [](SignedPublicationTest& t) {
             // Everything else is honest here: the operator's own key signs it and the digests fit
             // the served items, so the 2020 date is the only ground for refusal.
             Publication expired;
             expired.expires = kPast;
             t.Publish("mod.json", t.ModInformation(expired, kNewItems));
         },
         QStringLiteral("更新信息已过期，已拒绝")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: a clean launcher first, then a sound publication that undoes the
        // previous case's changes, and only then the hostile change.
        ResetCase();
        PublishAll({});
        c.hostileMirror(*this);
        RunLauncher();
        ExpectNothingInstalled();
        EXPECT_TRUE(Shown(c.refusal)) << view_->statusHistory.join(u'\n').toStdString();
        // Refusal has to lead to the same step as an unreachable address, moving on to the first
        // backup list.
        EXPECT_TRUE(Shown(QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表")));
        // Checks the label as it stands at the end, unlike Shown, which looks through the history.
        EXPECT_EQ(view_->statusLabels.at(0).text, QStringLiteral("获取登陆器列表失败..."));
        EXPECT_EQ(Servers(), 0) << "never the local test servers after a refusal";
        EXPECT_EQ(nginx_.AccessLog().find("/files/"), std::string::npos) << "nothing it names is fetched";
    }
}

TEST_F(SignedPublicationTest, AReplayedOlderPublicationIsRefusedAfterANewerOneWasAccepted)
{
    Publication older;
    older.serial = 4;
    older.items = "the items of serial 4";
    PublishAll(older);
    // Kept before the newer publication overwrites both files, because a replay needs the document
    // and the signature that belong together.
    const QByteArray olderModInformation = ReadBytes(QString::fromStdString((nginx_.Root() / "mod.json").string()));
    const QByteArray olderSignature = ReadBytes(QString::fromStdString((nginx_.Root() / "mod.json.sig").string()));
    Publication newer;
    newer.serial = 5;
    PublishAll(newer);
    RunLauncher();
    // The replay proves something only if serial 5 was really accepted first, so the test stops
    // here otherwise.
    ASSERT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), kNewItems);

    // The mirror serves the older signed publication again, after a restart of the launcher.
    nginx_.WriteFile("mod.json", olderModInformation);
    nginx_.WriteFile("mod.json.sig", olderSignature);
    // With the older items back in place, document, signature and file all fit together. Serial 4
    // being below the recorded 5 is then the only reason to refuse.
    nginx_.WriteFile("files/items.dat", older.items);
    // There is no ResetCase in between, so this run restarts the launcher with the serial file
    // from the first run.
    RunLauncher();
    EXPECT_TRUE(Shown(QStringLiteral("更新信息比已使用的旧，已拒绝")))
        << view_->statusHistory.join(u'\n').toStdString();
    EXPECT_EQ(view_->statusLabels.at(0).text, QStringLiteral("获取登陆器列表失败..."));
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), kNewItems);
}

// Signed documents with files behind them that are not the ones they name: the files are not installed
// and the refusal stays in view.
TEST_F(SignedPublicationTest, FilesThatAreNotTheOnesASignedDocumentNamesAreNotInstalled)
{
    struct Case
    {
        const char* name;
        // Each case brings its own publication, since some of these faults lie in what the
        // operator signed and not in what the mirror changed.
        Publication publication;
        std::function<void(SignedPublicationTest&)> hostileMirror;
        QString refusal;
    };
    Publication swappedLauncher;
    swappedLauncher.launcher = "the new launcher";
    Publication archiveWithout;
    archiveWithout.launcher = "the new launcher";
    archiveWithout.launcherZip = true;
    // The archive's SHA-256 is correct, so the download passes its digest and the failure comes
    // from not finding "launcher" inside.
    archiveWithout.launcherInArchive = "readme.txt";
    Publication withoutDigest;
    withoutDigest.itemDigest = false;
    // For cases whose publication is already at fault, so the mirror serves it unchanged.
    const auto none = [](SignedPublicationTest&) {};
    const Case cases[] = {
        {"a tampered file behind its signed entry",
         {},
         [](SignedPublicationTest& t) { t.nginx_.WriteFile("files/items.dat", kEvilBytes); },
         QStringLiteral("文件校验不符，未安装：items.dat")},
        {"an entry without a digest", withoutDigest, none, QStringLiteral("文件缺少校验值，未安装：items.dat")},
        {"a launcher swapped for another", swappedLauncher,
         [](SignedPublicationTest& t) { t.nginx_.WriteFile("files/launcher-update", "another launcher"); },
         QStringLiteral("文件校验不符，未安装：launcher")},
        {"a launcher archive without the launcher", archiveWithout, none,
         QStringLiteral("登陆器更新失败：压缩包中没有 launcher")},
        {"a patch package swapped for another",
         {},
         [](SignedPublicationTest& t) {
             const std::filesystem::path patch = t.TempPath() / "evil.zip";
             // The archive holds the same file name as the real patch, so its digest against
             // patchSha256 is what tells them apart.
             WriteTestZip(patch, {{"patched.dat", kEvilBytes}});
             t.nginx_.WriteFile("mods/mod_tzmr_patch.zip", ReadBytes(QString::fromStdString(patch.string())));
         },
         QStringLiteral("文件校验不符，未安装：mod_tzmr_patch.zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCase();
        PublishAll(c.publication);
        c.hostileMirror(*this);
        RunLauncher();
        EXPECT_TRUE(Shown(c.refusal)) << view_->statusHistory.join(u'\n').toStdString();
        // Holds for every case, including those without a launcher update, where nothing should
        // touch this file.
        EXPECT_EQ(ReadBytes(LauncherHome() + QStringLiteral("launcher")), "the launcher the player runs");
        EXPECT_EQ(Servers(), 2) << "the documents themselves were sound";
        // The words in a case's name select the extra checks, here "patch" and below "entry".
        // Renaming a case without its word would silently drop them.
        if (QString::fromLatin1(c.name).contains(QStringLiteral("patch"))) {
            EXPECT_FALSE(QFile::exists(Game(QStringLiteral("patched.dat"))));
            // The version must stay at 1.0, or the launcher would count the refused patch as
            // installed.
            EXPECT_EQ(ReadBytes(Game(QStringLiteral("mod_tzmr_version.txt"))), R"({"version":"1.0"})");
        }
        if (QString::fromLatin1(c.name).contains(QStringLiteral("entry"))) {
            EXPECT_EQ(ReadBytes(Game(QStringLiteral("Data/items.dat"))), kOldItems);
        }
    }
}

// The other documents: a server list or a version file that the key does not vouch for is a failed fetch.
TEST_F(SignedPublicationTest, ARefusedServerListOrVersionFileIsAFailedFetch)
{
    PublishAll({});
    // The old .sig files stay beside the rewritten documents, so neither signature fits any more,
    // while mod.json remains sound and leads the launcher to both.
    nginx_.WriteFile("srvlist.json", MakeServerListDocument(3, 3));
    nginx_.WriteFile("mods/mod_tzmr_version.txt", R"({"version":"9.9"})");
    RunLauncher();
    EXPECT_EQ(Servers(), 0);
    // Exactly two refusals: one for the server list and one for the version file.
    EXPECT_EQ(view_->statusHistory.count(QStringLiteral("更新信息签名无效，已拒绝")), 2)
        << view_->statusHistory.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(Game(QStringLiteral("patched.dat"))));
    EXPECT_EQ(ReadBytes(Game(QStringLiteral("mod_tzmr_version.txt"))), R"({"version":"1.0"})");
    // The patch must not even be requested, because the version file that would vouch for its
    // digest was refused.
    EXPECT_EQ(nginx_.AccessLog().find("mod_tzmr_patch.zip"), std::string::npos);
}

TEST_F(SignedPublicationTest, ADamagedKeyBlockRefusesEveryDocumentUnfetched)
{
    trustKeys_ = [] {
        TrustKeys keys;
        // A damaged block is a state of its own, apart from having no keys, so the launcher must
        // not fall back to accepting unsigned documents.
        keys.state = TrustKeysState::Damaged;
        keys.error = "a damaged block";
        return keys;
    };
    // The publication is sound and properly signed, so the refusal can only come from the key
    // block.
    PublishAll({});
    RunLauncher();
    EXPECT_TRUE(Shown(QStringLiteral("登陆器内的签名公钥已损坏，请重新下载登陆器")));
    EXPECT_EQ(view_->statusLabels.at(0).text, QStringLiteral("获取登陆器列表失败..."));
    EXPECT_EQ(Servers(), 0);
    ExpectNothingInstalled();
    // An empty log shows that the refusal came before any request, stricter than fetching a
    // document and then rejecting it.
    EXPECT_EQ(nginx_.AccessLog(), "");
}

} // namespace
