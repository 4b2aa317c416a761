/*
 * Publishes signed JSON documents on a local nginx and checks when a launcher accepts or refuses
 * them, and with which reason. The fixture's publishing helper writes a document and its .sig, and
 * its fetch helper calls FetchSignedDocument with a trust made of the operator's key, a serial
 * store on disk and a fixed clock. The store lives as long as one test, so an accepted serial
 * affects later fetches from the same address and the order of steps matters. The last tests call
 * CheckDocumentFreshness directly, without server or signature.
 */
#include "common/EventWait.h"
#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/TestPaths.h"
#include "net/DocumentFreshness.h"
#include "net/SignedDocumentCall.h"
#include "platform/AnsiCodePage.h"
#include "trust/UtcTimestamp.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The fixture's clock stands here, so results don't depend on the day the tests run. The "expired"
// case below ends at 11:59:59, one second before it.
const std::int64_t kNow = *ParseUtcTimestamp("2026-06-01T12:00:00Z");

// The same arguments give the same bytes, so a test can call it again to compare a fetched body.
// The default expiry lies after kNow.
QByteArray Document(std::int64_t serial, const char* expires = "2027-01-31T00:00:00Z")
{
    return QStringLiteral(R"({"serial": %1, "expires": "%2", "modData": [{"srvlist": "list.json"}]})")
        .arg(serial)
        .arg(QLatin1StringView(expires))
        .toUtf8();
}

// A publication on nginx, signed with the openssl command, fetched by a launcher carrying one key.
class SignedDocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both pairs are valid keys, but only the operator's public half goes into the verifier; a
        // stranger's signature is therefore well formed and still refused.
        operatorKey_ = openssltool::MakeEd25519Key(keys_.Path(), "operator");
        strangerKey_ = openssltool::MakeEd25519Key(keys_.Path(), "stranger");
        // The tests and the trust share this one store, so a test can read what a fetch recorded
        // or record a serial beforehand.
        serials_ = std::make_shared<SerialStore>(testpaths::Utf8(state_.Path()), "演示服");
        auto trust = std::make_shared<DocumentTrust>();
        trust->verifier = std::make_shared<SignatureVerifier>(std::vector{openssltool::PublicKeyOf(operatorKey_)});
        trust->serials = serials_;
        // Reads now_ through the fixture, so this trust must not be used after the fixture is
        // gone.
        trust->now = [this] { return now_; };
        trust_ = trust;
    }

    // Puts the document at /<name> and, unless told otherwise, its signature at /<name>.sig.
    void Publish(const std::string& name, const QByteArray& bytes, const openssltool::KeyPair* signer)
    {
        // The document goes first: the signature is made from the file in the server's root, so
        // that file must already hold the new bytes.
        nginx_.WriteFile(name, bytes);
        // Without a signer no .sig is written, but one left from an earlier call stays in place.
        if (signer != nullptr) {
            nginx_.WriteFile(name + ".sig",
                             QByteArray::fromStdString(openssltool::SignatureOf(*signer, nginx_.Root() / name)));
        }
    }

    HttpResult Fetch(const std::string& name, TrustRefusal* refusal = nullptr,
                     std::shared_ptr<const DocumentTrust> trust = nullptr)
    {
        HttpRequest request;
        request.url = nginx_.Url(QString::fromStdString("/" + name));
        request.transferTimeout = 10s;
        // A null trust means the fixture's own here, so a fetch without any trust has to call
        // FetchSignedDocument itself.
        return FetchSignedDocument(manager_, request, trust ? trust : trust_, refusal);
    }

    NginxServer nginx_;
    QNetworkAccessManager manager_;
    testpaths::TempDir keys_;
    testpaths::TempDir state_;
    openssltool::KeyPair operatorKey_;
    openssltool::KeyPair strangerKey_;
    std::shared_ptr<SerialStore> serials_;
    std::shared_ptr<const DocumentTrust> trust_;
    std::int64_t now_ = kNow;
};

TEST_F(SignedDocument, ASignedFreshDocumentIsTakenAndItsSerialKept)
{
    Publish("mod.json", Document(5), &operatorKey_);
    // Starts at a value the fetch must overwrite; starting at None would prove nothing.
    TrustRefusal refusal = TrustRefusal::Expired;
    const HttpResult result = Fetch("mod.json", &refusal);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(refusal, TrustRefusal::None);
    EXPECT_EQ(result.body, Document(5));
    const std::string address = nginx_.Url(QStringLiteral("/mod.json")).toStdString();
    EXPECT_EQ(serials_->Highest(address), 5);
    // Kept for the next start.
    SerialStore next(testpaths::Utf8(state_.Path()), "演示服");
    // A second store over the same directory knows the serial only if the first one wrote it to
    // disk.
    next.Load();
    EXPECT_EQ(next.Highest(address), 5);
    const std::string log = nginx_.AccessLog();
    EXPECT_NE(log.find("GET /mod.json 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /mod.json.sig 200"), std::string::npos) << log;
}

TEST_F(SignedDocument, AnAddressWithPercentEscapesIsLoggedAsItIs)
{
    // "%2D" is "-" to the server, and must stay "%2D" in the log instead of taking the serial's place.
    Publish("mod-2.json", Document(7), &operatorKey_);
    LogCapture log;
    const HttpResult result = Fetch("mod%2D2.json");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const std::string address = nginx_.Url(QStringLiteral("/mod%2D2.json")).toStdString();
    // With chained QString::arg calls, an address put in first would offer its "%2" as a place
    // marker, and serial 7 would turn "mod%2D2.json" into "mod7D2.json".
    EXPECT_TRUE(log.HasContaining("签名校验通过 " + address + " serial 7 key ")) << address;
}

TEST_F(SignedDocument, EveryKindOfBadPublicationIsRefusedForItsOwnReason)
{
    // Each row departs from a good publication in one respect, so the refusal can be put down to
    // that alone.
    const struct
    {
        const char* what;
        QByteArray document;
        const openssltool::KeyPair* signer;
        QByteArray signatureOverride; // replaces the signature when not empty
        QByteArray servedInstead;     // served in place of the signed document when not empty
        TrustRefusal refusal;
    } cases[] = {
        {"no .sig", Document(5), nullptr, {}, {}, TrustRefusal::SignatureMissing},
        {"a .sig that is no signature",
         Document(5),
         nullptr,
         "<html>not found</html>",
         {},
         TrustRefusal::SignatureMalformed},
        {"signed with another key", Document(5), &strangerKey_, {}, {}, TrustRefusal::SignatureInvalid},
        {"changed after signing", Document(5), &operatorKey_, {}, Document(6), TrustRefusal::SignatureInvalid},
        {"no serial", R"({"expires": "2027-01-31T00:00:00Z"})", &operatorKey_, {}, {}, TrustRefusal::SerialMissing},
        {"a serial as text",
         R"({"serial": "5", "expires": "2027-01-31T00:00:00Z"})",
         &operatorKey_,
         {},
         {},
         TrustRefusal::SerialMissing},
        {"not a JSON object", "[1, 2]", &operatorKey_, {}, {}, TrustRefusal::SerialMissing},
        {"no expiry", R"({"serial": 5})", &operatorKey_, {}, {}, TrustRefusal::ExpiresMissing},
        {"an expiry in another form",
         Document(5, "2027-01-31 00:00:00"),
         &operatorKey_,
         {},
         {},
         TrustRefusal::ExpiresMissing},
        {"expired", Document(5, "2026-06-01T11:59:59Z"), &operatorKey_, {}, {}, TrustRefusal::Expired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one address, and a case without a signer would otherwise be served the
        // signature of the case before.
        nginx_.RemoveFile("mod.json.sig");
        Publish("mod.json", c.document, c.signer);
        if (!c.signatureOverride.isEmpty()) {
            nginx_.WriteFile("mod.json.sig", c.signatureOverride);
        }
        // Comes after signing, so the .sig belongs to serial 5 while the server hands out serial
        // 6.
        if (!c.servedInstead.isEmpty()) {
            nginx_.WriteFile("mod.json", c.servedInstead);
        }
        TrustRefusal refusal = TrustRefusal::None;
        const HttpResult result = Fetch("mod.json", &refusal);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(refusal, c.refusal);
        // Check sets a refused document apart from a failed transfer, which reports Status or
        // another failure.
        EXPECT_EQ(result.failure, HttpFailure::Check);
        EXPECT_TRUE(result.body.isEmpty()) << "a refused document is not handed on";
        EXPECT_NE(result.error.toStdString().find(std::string("[").append(TextOf(c.refusal).code).append("]")),
                  std::string::npos)
            << result.error.toStdString();
    }
    // Several refused documents carried serial 5, one of them properly signed but expired. None
    // may be recorded, or a refused document could shut out later good ones.
    EXPECT_FALSE(serials_->Highest(nginx_.Url(QStringLiteral("/mod.json")).toStdString()).has_value());
}

TEST_F(SignedDocument, AnOlderSignedDocumentIsAReplay)
{
    Publish("mod.json", Document(5), &operatorKey_);
    ASSERT_TRUE(Fetch("mod.json").ok);
    // The same document again (a second start, a mirror that has not moved on) is fine.
    ASSERT_TRUE(Fetch("mod.json").ok);
    // Properly signed and not expired, so only the serial, 4 after 5, can be the reason for the
    // refusal.
    Publish("mod.json", Document(4), &operatorKey_);
    TrustRefusal refusal = TrustRefusal::None;
    const HttpResult replay = Fetch("mod.json", &refusal);
    EXPECT_FALSE(replay.ok);
    EXPECT_EQ(refusal, TrustRefusal::SerialRollback);
    EXPECT_NE(replay.error.toStdString().find("serial 4, accepted before 5"), std::string::npos);
    // Serials are kept per address: another document starts afresh.
    Publish("list.json", Document(1), &operatorKey_);
    // Serial 1 passes although mod.json already stands at 5.
    EXPECT_TRUE(Fetch("list.json").ok);
    Publish("mod.json", Document(6), &operatorKey_);
    EXPECT_TRUE(Fetch("mod.json").ok);
}

TEST_F(SignedDocument, AFailedFetchStaysAFailedFetch)
{
    TrustRefusal refusal = TrustRefusal::Expired;
    const HttpResult missing = Fetch("missing.json", &refusal);
    EXPECT_FALSE(missing.ok);
    // A 404 for the document itself is an HTTP failure with no refusal, unlike a 404 for its .sig,
    // which is refused as SignatureMissing.
    EXPECT_EQ(missing.failure, HttpFailure::Status);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(refusal, TrustRefusal::None);
}

TEST_F(SignedDocument, ACopyWithoutKeysFetchesThePlainDocumentAlone)
{
    // Has no serial, expiry or signature, so it passes only if no check is made at all.
    nginx_.WriteFile("mod.json", "{}");
    TrustRefusal refusal = TrustRefusal::Expired;
    HttpRequest request;
    request.url = nginx_.Url(QStringLiteral("/mod.json"));
    const HttpResult result = FetchSignedDocument(manager_, request, nullptr, &refusal);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, "{}");
    EXPECT_EQ(refusal, TrustRefusal::None);
    EXPECT_EQ(nginx_.AccessLog().find(".sig"), std::string::npos) << nginx_.AccessLog();
}

TEST_F(SignedDocument, ACancelledFetchIsCancelledEvenWhenTheDocumentHadCome)
{
    Publish("mod.json", Document(5), &operatorKey_);
    HttpRequest request;
    request.url = nginx_.Url(QStringLiteral("/mod.json"));
    TSignedDocumentCall call(manager_, request, trust_);
    call.Start();
    call.Cancel();
    bool finished = false;
    // Connected only after Cancel, so the wait below succeeds only if Finished is emitted later
    // and not from within Cancel.
    QObject::connect(&call, &TNetTask::Finished, [&finished] { finished = true; });
    ASSERT_TRUE(WaitFor([&finished] { return finished; }, 10s));
    EXPECT_FALSE(call.Result().ok);
    EXPECT_EQ(call.Result().failure, HttpFailure::Cancelled);
    EXPECT_EQ(call.Refusal(), TrustRefusal::None);
}

TEST_F(SignedDocument, TheTrustOfALauncherComesFromItsKeysAndItsKeptSerials)
{
    // No keys and no damage give a null trust, with which documents are fetched unchecked; damaged
    // keys must not end up the same way.
    EXPECT_EQ(MakeDocumentTrust({}, false, testpaths::Utf8(state_.Path()), "演示服"), nullptr);

    // A damaged key block: nothing is fetched, everything refused.
    // These run by the system clock: an expiry far ahead.
    Publish("mod.json", Document(5, "2099-12-31T00:00:00Z"), &operatorKey_);
    TrustRefusal refusal = TrustRefusal::None;
    // Were this trust null, Fetch would fall back on the fixture's, accept the document and fail
    // the checks below.
    const HttpResult damaged =
        Fetch("mod.json", &refusal, MakeDocumentTrust({}, true, testpaths::Utf8(state_.Path()), "演示服"));
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(refusal, TrustRefusal::KeysDamaged);
    EXPECT_EQ(nginx_.AccessLog().find("GET"), std::string::npos) << nginx_.AccessLog();

    // The serials of an earlier start count.
    serials_->Record(nginx_.Url(QStringLiteral("/mod.json")).toStdString(), 9);
    // The signing key stands second, so verification has to go past the first key that doesn't
    // match.
    const std::vector keys = {openssltool::PublicKeyOf(strangerKey_), openssltool::PublicKeyOf(operatorKey_)};
    // Made after serial 9 was recorded, and has to find it through the state directory: serial 5
    // is then a rollback and 10 is accepted.
    const auto trust = MakeDocumentTrust(keys, false, testpaths::Utf8(state_.Path()), "演示服");
    ASSERT_NE(trust, nullptr);
    EXPECT_EQ(Fetch("mod.json", &refusal, trust).ok, false);
    EXPECT_EQ(refusal, TrustRefusal::SerialRollback);
    Publish("mod.json", Document(10, "2099-12-31T00:00:00Z"), &operatorKey_);
    EXPECT_TRUE(Fetch("mod.json", &refusal, trust).ok);
}

// The freshness rules without the network, at their edges.
TEST(DocumentFreshness, SerialsAreWholeNumbersAndExpiryCountsFromItsSecond)
{
    testpaths::TempDir state;
    SerialStore serials(testpaths::Utf8(state.Path()), "t");
    const std::int64_t expires = *ParseUtcTimestamp("2027-01-31T00:00:00Z");
    const auto check = [&](const QByteArray& document, std::int64_t now) {
        return CheckDocumentFreshness(document, "https://a/mod.json", now, serials);
    };
    // Serial 0 is valid, and the document holds until the last second before its expiry; at the
    // expiry second itself it is refused.
    EXPECT_TRUE(check(Document(0), expires - 1).Fresh());
    EXPECT_EQ(check(Document(0), expires).refusal, TrustRefusal::Expired);
    // Checking alone records nothing: had this serial been kept, Document(10) further down would
    // be refused as a rollback.
    const DocumentFreshness largest = check(Document(kLargestSerial), kNow);
    EXPECT_TRUE(largest.Fresh());
    EXPECT_EQ(largest.serial, kLargestSerial);
    EXPECT_EQ(largest.expires, expires);
    // Values that are no whole number in range count as a missing serial; 9007199254740994 is 2^53
    // + 2, whole but too large.
    for (const char* serial : {"-1", "1.5", "1e300", "9007199254740994", "true", "null", "\"7\"", "[7]"}) {
        const QByteArray document = QByteArray(R"({"serial": )") + serial + R"(, "expires": "2027-01-31T00:00:00Z"})";
        EXPECT_EQ(check(document, kNow).refusal, TrustRefusal::SerialMissing) << serial;
    }
    serials.Record("https://a/mod.json", 10);
    EXPECT_EQ(check(Document(9), kNow).refusal, TrustRefusal::SerialRollback);
    // A serial equal to the highest recorded one is still fresh; only a lower one is a rollback.
    EXPECT_TRUE(check(Document(10), kNow).Fresh());
    // Expiry comes first: an expired document is refused as expired whatever its serial.
    EXPECT_EQ(check(Document(9), expires).refusal, TrustRefusal::Expired);
}

// The mod information as operators write it on Windows, in the ANSI code page: its names are no UTF-8, and its
// serial and expiry still count.
TEST(DocumentFreshness, ADocumentInTheAnsiCodePageIsReadAsTheLauncherReadsIt)
{
    testpaths::TempDir state;
    SerialStore serials(testpaths::Utf8(state.Path()), "t");
    const std::string text = R"({"serial": 12, "expires": "2027-01-31T00:00:00Z", "modData": [{"name": "测试模组"}]})";
    const QByteArray ansi = QByteArray::fromStdString(platform::Utf8ToAnsi(text));
    // Makes sure the conversion changed the bytes; if both were equal, the test would only repeat
    // the UTF-8 case.
    ASSERT_NE(ansi, QByteArray::fromStdString(text));
    const DocumentFreshness freshness = CheckDocumentFreshness(ansi, "https://a/mod.json", kNow, serials);
    EXPECT_TRUE(freshness.Fresh()) << freshness.detail.toStdString();
    EXPECT_EQ(freshness.serial, 12);
}

} // namespace
