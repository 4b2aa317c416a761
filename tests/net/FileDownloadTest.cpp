/*
 * Downloads files from a local nginx and from scripted peers and checks what is left on disk
 * afterwards. The bytes gather in a partial file whose path derives from the target, and the
 * target is replaced only once the transfer and the requested size and digest checks have
 * succeeded. What stays in the partial file decides how the next request begins: with a Range from
 * its end, or from zero. Tests that plant an old target or partial file must create the folder
 * first.
 */
#include "net/FileDownload.h"

#include "common/EventWait.h"
#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/TestPaths.h"
#include "net/RandomBytes.h"
#include "peers/ScriptedHttpPeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives lower-case hex, the form in which DownloadResult reports its digests.
QByteArray Md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as a marker text, so a missing file is not mistaken for
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The folder must exist already. The ASSERT macros return from the function they stand in, which
// therefore has to be void; a failure here ends the helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Members are destroyed in reverse order, so the network manager goes before the temporary folder
// and the server it talks to.
class FileDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data_ = RandomByteArray(1000000);
        nginx_.WriteFile("data.bin", data_);
        // The game folder is not created here; a download into it has to make it.
        target_ = QString::fromStdString((folder_.Path() / "game" / "data.bin").string());
    }

    // Asks for no size or digest check; a test adds the ones it is about.
    DownloadRequest Request(const QString& path) const
    {
        DownloadRequest request;
        request.http.url = nginx_.Url(path);
        request.http.transferTimeout = 10s;
        request.target = target_;
        return request;
    }

    DownloadResult Download(const DownloadRequest& request) { return DownloadFile(manager_, request); }

    // Depends on the target's path alone, so a later download to the same target finds the partial
    // file whatever address it uses.
    QString Partial() const { return PartialFilePath(target_); }

    NginxServer nginx_;
    testpaths::TempDir folder_;
    QNetworkAccessManager manager_;
    QByteArray data_;
    QString target_;
};

TEST_F(FileDownloadTest, AMultiMegabyteFileArrivesWholeWithItsMd5AndProgress)
{
    // 24 MiB and 5 bytes make 25165829, an odd size, so the last piece does not fill a buffer of
    // even length.
    const QByteArray big = RandomByteArray(24 * 1024 * 1024 + 5);
    nginx_.WriteFile("big.bin", big);
    std::vector<std::pair<qint64, qint64>> progress;
    DownloadRequest request = Request(QStringLiteral("/big.bin"));
    request.http.progress = [&progress](qint64 received, qint64 total) { progress.emplace_back(received, total); };
    // Upper case goes in while the result is expected in lower case: the comparison must not
    // depend on the case.
    request.expectedMd5 = Md5Hex(big).toUpper();
    request.expectedSize = big.size();
    const DownloadResult result = Download(request);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.md5, Md5Hex(big));
    EXPECT_EQ(result.size, big.size());
    EXPECT_EQ(result.resumedFrom, 0);
    EXPECT_EQ(Md5Hex(ReadFile(target_)), Md5Hex(big));
    EXPECT_FALSE(QFile::exists(Partial()));
    EXPECT_FALSE(result.partialKept);
    ASSERT_GE(progress.size(), 2u);
    for (size_t i = 1; i < progress.size(); ++i) {
        // Equal neighbours are allowed; the count just may not fall back.
        EXPECT_GE(progress[i].first, progress[i - 1].first);
    }
    EXPECT_EQ(progress.back(), std::make_pair(big.size(), big.size()));
    // Downloads ask for the bytes as they are, over HTTP/1.1.
    EXPECT_NE(nginx_.AccessLog().find("GET /big.bin 200"), std::string::npos);
    EXPECT_NE(nginx_.AccessLog().find("ae=\"identity\""), std::string::npos);
}

TEST_F(FileDownloadTest, ChecksDecideAtTheEndAndAFailedOneLeavesTheOldTarget)
{
    struct Case
    {
        const char* what;
        QByteArray md5;
        qint64 size;
        bool ok;
    };
    // A size of -1 and an empty digest each switch that check off.
    const Case cases[] = {
        {"no checks", {}, -1, true},
        {"MD5 in lower case", Md5Hex(data_), -1, true},
        {"MD5 in upper case, and the size", Md5Hex(data_).toUpper(), data_.size(), true},
        {"another MD5", Md5Hex("something else"), -1, false},
        {"another size", {}, data_.size() + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(target_).absolutePath());
        WriteFile(target_, "the old version");
        DownloadRequest request = Request(QStringLiteral("/data.bin"));
        request.expectedMd5 = c.md5;
        request.expectedSize = c.size;
        const DownloadResult result = Download(request);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        EXPECT_EQ(ReadFile(target_), c.ok ? data_ : QByteArray("the old version"));
        // A file that fails its check is no start for a resume either.
        EXPECT_FALSE(QFile::exists(Partial()));
        EXPECT_EQ(result.failure, c.ok ? HttpFailure::None : HttpFailure::Check);
        EXPECT_EQ(result.error.isEmpty(), c.ok);
        // The digest is computed only for a check, and told either way.
        EXPECT_EQ(result.md5, c.md5.isEmpty() ? QByteArray() : Md5Hex(data_));
    }
}

// What a launcher with operator keys asks of every download: the SHA-256 a signed document names, as
// sha256sum computes it, over the whole file even when a partial file is continued.
TEST_F(FileDownloadTest, TheSha256OfASignedDocumentDecidesLikeTheMd5)
{
    // sha256sum prints the digest, a separator and the file name; the first 64 characters are the
    // digest in hex.
    const QByteArray sha256 =
        QByteArray::fromStdString(openssltool::Shell("sha256sum " + openssltool::Quoted(nginx_.Root() / "data.bin")))
            .left(64);
    struct Case
    {
        const char* what;
        QByteArray partial;
        QByteArray sha256;
        bool ok;
    };
    // An expected value of the wrong length, here 40 characters, fails the check after the
    // transfer instead of passing for no check at all.
    const Case cases[] = {
        {"upper case", {}, sha256.toUpper(), true},
        {"continued from a partial file", data_.left(300000), sha256, true},
        {"another file's", {}, QByteArray(64, 'a'), false},
        {"not a SHA-256", {}, sha256.left(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(target_).absolutePath());
        WriteFile(target_, "the old version");
        if (!c.partial.isEmpty()) {
            WriteFile(Partial(), c.partial);
        }
        DownloadRequest request = Request(QStringLiteral("/data.bin"));
        request.expectedSha256 = c.sha256;
        const DownloadResult result = Download(request);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        EXPECT_EQ(result.resumedFrom, c.partial.size());
        EXPECT_EQ(ReadFile(target_), c.ok ? data_ : QByteArray("the old version"));
        EXPECT_EQ(result.failure, c.ok ? HttpFailure::None : HttpFailure::Check);
        EXPECT_FALSE(QFile::exists(Partial()));
        // In the continued case the digest covers the 300000 bytes already on disk as well as the
        // 700000 fetched after them.
        EXPECT_EQ(result.sha256, sha256);
        // Each digest is computed only when asked for, so a SHA-256 check alone leaves the MD5
        // empty.
        EXPECT_TRUE(result.md5.isEmpty());
    }
}

TEST_F(FileDownloadTest, APartialFileIsContinuedOrStartedAgain)
{
    const QByteArray junk(300000, 'j');
    struct Case
    {
        const char* what;
        const char* path;
        QByteArray partial;
        qint64 resumedFrom;
        const char* logged;
    };
    // The two junk partials have to be thrown away: 200 sends everything from the start, and
    // 300000 + 1000000 + 300000 bytes are more than the file has. With exactly 1000000 bytes
    // present the range is refused as well, but the file counts as complete and resumedFrom is its
    // full size.
    const Case cases[] = {
        {"206: appended", "/data.bin", data_.left(300000), 300000, "GET /data.bin 206"},
        {"200: the server ignores the range", "/norange/data.bin", junk, 0, "GET /norange/data.bin 200"},
        {"416: longer than the file", "/data.bin", junk + data_ + junk, 0, "GET /data.bin 416"},
        {"416: the whole file is there", "/data.bin", data_, data_.size(), "GET /data.bin 416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(target_).absolutePath());
        QFile::remove(target_);
        WriteFile(Partial(), c.partial);
        DownloadRequest request = Request(QString::fromLatin1(c.path));
        request.expectedMd5 = Md5Hex(data_);
        const DownloadResult result = Download(request);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.resumedFrom, c.resumedFrom);
        EXPECT_EQ(ReadFile(target_), data_);
        EXPECT_FALSE(QFile::exists(Partial()));
        EXPECT_NE(nginx_.AccessLog().find(c.logged), std::string::npos) << nginx_.AccessLog();
    }
    // A partial file of another version continues to a file that fails its check, and goes.
    WriteFile(Partial(), junk);
    // The 300000 junk bytes and the 700000 fetched after them give the right length, so only the
    // MD5 reveals the mixture.
    DownloadRequest request = Request(QStringLiteral("/data.bin"));
    request.expectedMd5 = Md5Hex(data_);
    const DownloadResult result = Download(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.resumedFrom, junk.size());
    EXPECT_FALSE(QFile::exists(Partial()));
    EXPECT_EQ(ReadFile(target_), data_) << "the previous download stays";
}

TEST_F(FileDownloadTest, ACancelledDownloadKeepsTheOldTargetAndResumesLater)
{
    nginx_.WriteFile("big.bin", RandomByteArray(4 * 1024 * 1024));
    const QByteArray big = ReadFile(QString::fromStdString((nginx_.Root() / "big.bin").string()));
    QDir().mkpath(QFileInfo(target_).absolutePath());
    WriteFile(target_, "the old version");

    qint64 seen = 0;
    // The /slow path and the plain one used further down lead to the same file; the slow one
    // leaves time to cancel in the middle.
    DownloadRequest request = Request(QStringLiteral("/slow/big.bin"));
    request.http.progress = [&seen](qint64 received, qint64) { seen = received; };
    TFileDownload download(manager_, request);
    bool finished = false;
    QObject::connect(&download, &TFileDownload::Finished, [&finished] { finished = true; });
    download.Start();
    // Cancelling before the first bytes would leave nothing to keep, so the test waits for
    // progress.
    ASSERT_TRUE(WaitFor([&seen] { return seen > 0; }, 10s));
    download.Cancel();
    // The result is read only after Finished, which may come only once the event loop runs again.
    ASSERT_TRUE(WaitFor([&finished] { return finished; }, 10s));
    const DownloadResult& cancelled = download.Result();
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.failure, HttpFailure::Cancelled);
    EXPECT_EQ(ReadFile(target_), QByteArray("the old version"));
    ASSERT_TRUE(cancelled.partialKept);
    const QByteArray partial = ReadFile(Partial());
    // For a cancelled download, size is the length of the partial file and not of the whole.
    EXPECT_EQ(partial.size(), cancelled.size);
    EXPECT_GT(partial.size(), 0);
    EXPECT_LT(partial.size(), big.size());
    EXPECT_EQ(partial, big.left(partial.size()));

    // The next attempt goes on from there.
    request.http.url = nginx_.Url(QStringLiteral("/big.bin"));
    request.http.progress = {};
    // The MD5 covers the kept part and the new part together, so a gap or an overlap at the seam
    // would fail the check.
    request.expectedMd5 = Md5Hex(big);
    const DownloadResult resumed = Download(request);
    ASSERT_TRUE(resumed.ok) << resumed.error.toStdString();
    EXPECT_EQ(resumed.resumedFrom, partial.size());
    EXPECT_EQ(ReadFile(target_), big);
    EXPECT_NE(nginx_.AccessLog().find("range=\"bytes=" + std::to_string(partial.size()) + "-\""), std::string::npos);
}

TEST_F(FileDownloadTest, AFailedTransferLeavesTheOldTarget)
{
    // Takes the request and sends no answer, which runs into the 500 ms timeout set below.
    TScriptedHttpPeer silent;
    // Half the file and then the connection drops: worth keeping for a resume.
    TScriptedHttpPeer cut([this](const peer::THttpRequest&, QTcpSocket& socket) {
        // Announces 1000000 bytes and sends 500000, so the end of the connection is an error and
        // not the end of the body.
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(data_.size()) + "\r\n\r\n" +
                     data_.left(data_.size() / 2));
        // disconnectFromHost sends the buffered bytes before it closes, so the half does arrive.
        socket.disconnectFromHost();
    });
    struct Case
    {
        const char* what;
        QString address;
        bool resume;
        HttpFailure failure;
        bool partialKept;
    };
    // Of these failures only the interrupted body is kept, and only with resume on; the others
    // leave no partial file.
    const Case cases[] = {
        {"not found", nginx_.Url(QStringLiteral("/status/404")), true, HttpFailure::Status, false},
        {"silent", silent.Url(QStringLiteral("/data.bin")), true, HttpFailure::TimedOut, false},
        {"not a web address", QStringLiteral("file:///etc/passwd"), true, HttpFailure::Address, false},
        {"cut short", cut.Url(QStringLiteral("/data.bin")), true, HttpFailure::Network, true},
        {"cut short, no resume", cut.Url(QStringLiteral("/data.bin")), false, HttpFailure::Network, false},
        {"too large", nginx_.Url(QStringLiteral("/data.bin")), true, HttpFailure::TooLarge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(target_).absolutePath());
        WriteFile(target_, "the old version");
        // A partial file left by the case before would turn this one into a resume.
        QFile::remove(Partial());
        DownloadRequest request = Request(QStringLiteral("/"));
        request.http.url = c.address;
        request.http.transferTimeout = 500ms;
        // 999999 is one byte less than the file has; the other cases keep the default limit.
        request.http.maxBytes = c.failure == HttpFailure::TooLarge ? data_.size() - 1 : request.http.maxBytes;
        request.resume = c.resume;
        const DownloadResult result = Download(request);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, c.failure) << result.error.toStdString();
        EXPECT_EQ(ReadFile(target_), QByteArray("the old version"));
        EXPECT_EQ(result.partialKept, c.partialKept);
        EXPECT_EQ(QFile::exists(Partial()), c.partialKept);
        if (c.partialKept) {
            EXPECT_EQ(ReadFile(Partial()), data_.left(data_.size() / 2));
        }
    }
}

TEST_F(FileDownloadTest, WithoutResumeAnOldPartialFileIsIgnored)
{
    QDir().mkpath(QFileInfo(target_).absolutePath());
    // These are the file's real first 1000 bytes. A resume would give the right content too, so
    // resumedFrom and the missing Range header have to show that none took place.
    WriteFile(Partial(), data_.left(1000));
    DownloadRequest request = Request(QStringLiteral("/data.bin"));
    request.resume = false;
    const DownloadResult result = Download(request);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.resumedFrom, 0);
    EXPECT_EQ(ReadFile(target_), data_);
    EXPECT_EQ(nginx_.AccessLog().find("range=\"bytes="), std::string::npos);
}

} // namespace
