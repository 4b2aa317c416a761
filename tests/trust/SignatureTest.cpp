/*
 * Checks Ed25519 signatures, their one-line base64 files and PEM public keys against what the
 * openssl command produces. Each test starts with two fresh key pairs and a small JSON document in
 * a temporary directory. openssl signs the copy on disk while the verifier gets the bytes of the
 * string in memory, so the two must stay identical. Expected values come from openssl and other
 * shell tools, not from stored samples.
 */
#include "common/OpenSslTool.h"
#include "common/TestPaths.h"
#include "trust/Ed25519Key.h"
#include "trust/SignatureFile.h"
#include "trust/SignatureVerifier.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Keys and signatures made by the openssl command, checked by our code: what an operator who signs with
// other tools publishes must pass, and nothing else.
class Signatures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_ = openssltool::MakeEd25519Key(dir_.Path(), "current");
        next_ = openssltool::MakeEd25519Key(dir_.Path(), "next");
        testpaths::WriteAll(Document(), document_);
    }

    fs::path Document() const { return dir_.Path() / "mod.json"; }

    testpaths::TempDir dir_;
    openssltool::KeyPair current_;
    openssltool::KeyPair next_;
    const std::string document_ = R"({"serial": 7, "expires": "2027-01-31T00:00:00Z", "modData": []})";
};

TEST_F(Signatures, OpenSslSignaturesVerifyWithTheKeyThatMadeThem)
{
    const std::string sig = openssltool::SignatureOf(current_, Document());
    // 64 bytes are 21 groups of three and one byte left over: 21 * 4 characters plus two
    // characters and "==" make 88. A line end would give 89.
    ASSERT_EQ(sig.size(), 88u);
    const SignatureVerifier one(std::vector{openssltool::PublicKeyOf(current_)});
    EXPECT_EQ(one.Verify(sig, Bytes(document_)).check, SignatureCheck::Valid);
    // With a final line end, as "base64" without -w0 or an editor leaves it.
    EXPECT_TRUE(one.Verify(sig + "\n", Bytes(document_)).Valid());
    EXPECT_TRUE(one.Verify(sig + "\r\n", Bytes(document_)).Valid());

    // While the operator moves to the next key, the launcher carries both; either one signs.
    const SignatureVerifier both(std::vector{openssltool::PublicKeyOf(next_), openssltool::PublicKeyOf(current_)});
    // keyIndex is the position in the list given to the constructor: next_ stands at 0 and
    // current_ at 1.
    const SignatureVerdict byCurrent = both.Verify(sig, Bytes(document_));
    EXPECT_TRUE(byCurrent.Valid());
    EXPECT_EQ(byCurrent.keyIndex, 1);
    const SignatureVerdict byNext = both.Verify(openssltool::SignatureOf(next_, Document()), Bytes(document_));
    EXPECT_TRUE(byNext.Valid());
    EXPECT_EQ(byNext.keyIndex, 0);
}

TEST_F(Signatures, AnyChangeOrAnotherKeyIsRefused)
{
    const std::string sig = openssltool::SignatureOf(current_, Document());
    const SignatureVerifier verifier(std::vector{openssltool::PublicKeyOf(current_)});

    // The first '7' is the serial, so the changed text is still JSON of the same length and
    // differs in one byte.
    std::string tampered = document_;
    tampered[tampered.find('7')] = '8';
    EXPECT_EQ(verifier.Verify(sig, Bytes(tampered)).check, SignatureCheck::Invalid);
    EXPECT_EQ(verifier.Verify(sig, Bytes(document_ + " ")).check, SignatureCheck::Invalid);
    EXPECT_EQ(verifier.Verify(sig, Bytes(document_.substr(1))).check, SignatureCheck::Invalid);

    // The bit is flipped in the decoded bytes, so the signature keeps its form and length. The
    // verdict is therefore Invalid and not Malformed.
    auto signature = ParseSignatureFile(sig);
    ASSERT_TRUE(signature.has_value());
    (*signature)[10] ^= 0x01;
    EXPECT_EQ(verifier.Verify(*signature, Bytes(document_)).check, SignatureCheck::Invalid);

    const SignatureVerifier otherKey(std::vector{openssltool::PublicKeyOf(next_)});
    const SignatureVerdict verdict = otherKey.Verify(sig, Bytes(document_));
    EXPECT_EQ(verdict.check, SignatureCheck::Invalid);
    EXPECT_EQ(verdict.keyIndex, -1);

    // Text that cannot be read as a signature at all, such as an error page served in its place,
    // gets a verdict of its own.
    EXPECT_EQ(verifier.Verify("<html>404</html>", Bytes(document_)).check, SignatureCheck::Malformed);
    EXPECT_THROW(SignatureVerifier(std::vector<Ed25519PublicKey>{}), std::invalid_argument);
}

TEST_F(Signatures, SignatureFilesAreOneLineOfBase64AndNothingElse)
{
    const std::string sig = openssltool::SignatureOf(current_, Document());
    const auto signature = ParseSignatureFile(sig);
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(FormatSignatureFile(*signature), sig);

    // The raw signature of pkeyutl is what the text carries.
    const std::string raw =
        openssltool::Shell("openssl pkeyutl -sign -rawin -inkey " + openssltool::Quoted(current_.privateKey) + " -in " +
                           openssltool::Quoted(Document()));
    // std::equal below takes its length from raw alone and reads as many bytes from the signature,
    // so the length has to be settled first.
    ASSERT_EQ(raw.size(), 64u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), signature->begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

    // 64 bytes are 512 bits; 85 characters of six bits carry 510, which leaves two for index 85.
    // With 'A' turned into 'B', a decoder that ignores the spare bits would still yield the same
    // 64 bytes, so one signature would have several spellings.
    std::string badPadding = sig;
    // The last character before "==" carries two bits and four zero bits (A, Q, g or w); the next letter
    // sets the lowest of those.
    badPadding[85] = static_cast<char>(sig[85] + 1);
    // Some entries keep the 88 characters, so a length check alone does not catch them: ending in
    // "A=" instead of "==" would decode to 65 bytes. One line end is allowed, two are not.
    const std::string refused[] = {
        "",
        sig.substr(0, 87),
        sig + "A",
        sig + "\n\n",
        " " + sig,
        sig + " ",
        sig.substr(0, 76) + "\n" + sig.substr(76), // "base64" without -w0 wraps at 76
        sig.substr(0, 86) + "A=",
        sig.substr(0, 40) + "*" + sig.substr(41),
        sig.substr(0, 40) + "=" + sig.substr(41),
        badPadding,
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(ParseSignatureFile(text).has_value()) << text;
    }
}

TEST_F(Signatures, PublicKeysAreReadFromOpenSslPemAndRecognisedByFingerprint)
{
    const Ed25519PublicKey key = openssltool::PublicKeyOf(current_);
    // The raw key is the last 32 bytes of the DER SubjectPublicKeyInfo.
    const std::string der = openssltool::Shell("openssl pkey -pubin -in " + openssltool::Quoted(current_.publicKey) +
                                               " -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \\n'");
    // Both sides are lower-case hex with two digits a byte and no separators: %02x keeps the
    // leading zero, and tr removes the blanks and line breaks od puts in.
    std::string rawHex;
    for (const std::uint8_t byte : key) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        rawHex += two;
    }
    EXPECT_EQ(rawHex, der);
    EXPECT_EQ(PublicKeyPem(key), testpaths::ReadAll(current_.publicKey));

    // The fingerprint is SHA-256 over the 32 raw key bytes, not over the DER or PEM form.
    // sha256sum prints 64 hex digits and then a file name, hence the cut below.
    const std::string fingerprint =
        openssltool::Shell("openssl pkey -pubin -in " + openssltool::Quoted(current_.publicKey) +
                           " -outform DER | tail -c 32 | sha256sum");
    EXPECT_EQ(KeyFingerprint(key), fingerprint.substr(0, 64));
    EXPECT_NE(KeyFingerprint(key), KeyFingerprint(openssltool::PublicKeyOf(next_)));
}

TEST_F(Signatures, OnlyEd25519PublicKeysAreTaken)
{
    // A sound key of another algorithm is needed, so that the refusal comes from the key type and
    // not from a broken PEM text.
    openssltool::Run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                      (dir_.Path() / "ec.key").string()});
    openssltool::Run(
        {"pkey", "-in", (dir_.Path() / "ec.key").string(), "-pubout", "-out", (dir_.Path() / "ec.pub").string()});
    const struct
    {
        std::string pem;
        std::string reason;
    } cases[] = {
        {testpaths::ReadAll(current_.privateKey), "private key"},
        {testpaths::ReadAll(dir_.Path() / "ec.pub"), "another algorithm"},
        {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB operator@example", "no PEM public key"},
        {"", "no PEM public key"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParsePublicKeyPem(c.pem, error).has_value()) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
