#include "common/OpenSslTool.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path)
{
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class SignTool : public ::testing::Test
{
protected:
    ProgramRun Sign(const std::vector<std::string>& arguments) { return RunProgram(LAUNCHER_SIGN_TOOL, arguments); }

    std::string P(const std::string& name) const { return (dir_.Path() / name).string(); }

    // A key pair made by the tool itself.
    void KeyGen(const std::string& name)
    {
        const ProgramRun run = Sign({"keygen", "--private", P(name + ".key"), "--public", P(name + ".pub")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    testpaths::TempDir dir_;
};

TEST_F(SignTool, KeygenWritesAPairThatOpenSslReadsWithThePrivateHalfForTheOwnerOnly)
{
    const ProgramRun run = Sign({"keygen", "--private", P("operator.key"), "--public", P("operator.pub")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ModeOf(P("operator.key")), 0600u);
    const std::string privatePem = testpaths::ReadAll(P("operator.key"));
    EXPECT_TRUE(privatePem.starts_with("-----BEGIN PRIVATE KEY-----\n")) << privatePem;
    // The public key file is what "openssl pkey -pubout" makes of the private key, byte for byte.
    EXPECT_EQ(openssltool::Run({"pkey", "-in", P("operator.key"), "-pubout"}), testpaths::ReadAll(P("operator.pub")));
    EXPECT_NE(openssltool::Run({"pkey", "-in", P("operator.key"), "-noout", "-text"}).find("ED25519"),
              std::string::npos);

    const ProgramRun fingerprint = Sign({"fingerprint", P("operator.pub")});
    ASSERT_EQ(fingerprint.exitCode, 0) << fingerprint.err;
    EXPECT_NE(run.out.find(fingerprint.out.substr(0, 64)), std::string::npos) << run.out;

    // A second keygen over the same files leaves the first key alone.
    const ProgramRun again = Sign({"keygen", "--private", P("operator.key"), "--public", P("other.pub")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("never overwritten"), std::string::npos) << again.err;
    EXPECT_EQ(testpaths::ReadAll(P("operator.key")), privatePem);
    EXPECT_FALSE(fs::exists(P("other.pub")));
    const ProgramRun publicExists = Sign({"keygen", "--private", P("new.key"), "--public", P("operator.pub")});
    EXPECT_EQ(publicExists.exitCode, 1);
    EXPECT_FALSE(fs::exists(P("new.key")));
}

TEST_F(SignTool, SignaturesAreTheOnesOpenSslMakesAndVerifyChecksThem)
{
    KeyGen("operator");
    testpaths::WriteAll(P("mod.json"), R"({"serial": 1, "expires": "2027-01-31T00:00:00Z"})");
    testpaths::WriteAll(P("服务器列表.json"), "[1, 2, 3]\n");
    const ProgramRun sign = Sign({"sign", "--key", P("operator.key"), P("mod.json"), P("服务器列表.json")});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    const openssltool::KeyPair pair{P("operator.key"), P("operator.pub")};
    for (const char* name : {"mod.json", "服务器列表.json"}) {
        EXPECT_EQ(testpaths::ReadAll(P(std::string(name) + ".sig")), openssltool::SignatureOf(pair, P(name))) << name;
        const ProgramRun verify = Sign({"verify", "--public", P("operator.pub"), P(name)});
        EXPECT_EQ(verify.exitCode, 0) << verify.err;
        EXPECT_NE(verify.out.find("good signature"), std::string::npos) << verify.out;
    }

    // A key made by openssl signs as well, and a ".sig" made by openssl with a final line end verifies.
    const openssltool::KeyPair foreign = openssltool::MakeEd25519Key(dir_.Path(), "foreign");
    ASSERT_EQ(Sign({"sign", "--key", foreign.privateKey.string(), P("mod.json")}).exitCode, 0);
    EXPECT_EQ(testpaths::ReadAll(P("mod.json.sig")), openssltool::SignatureOf(foreign, P("mod.json")));
    testpaths::WriteAll(P("line.sig"), openssltool::SignatureOf(foreign, P("mod.json")) + "\n");
    EXPECT_EQ(
        Sign({"verify", "--public", foreign.publicKey.string(), P("mod.json"), "--signature", P("line.sig")}).exitCode,
        0);

    // Another key, a changed byte, a damaged ".sig": refused.
    const ProgramRun otherKey = Sign({"verify", "--public", P("operator.pub"), P("mod.json")});
    EXPECT_EQ(otherKey.exitCode, 1);
    EXPECT_NE(otherKey.err.find("BAD signature"), std::string::npos) << otherKey.err;
    EXPECT_EQ(
        Sign({"verify", "--public", P("operator.pub"), "--public", foreign.publicKey.string(), P("mod.json")}).exitCode,
        0);
    testpaths::WriteAll(P("mod.json"), R"({"serial": 2, "expires": "2027-01-31T00:00:00Z"})");
    EXPECT_EQ(Sign({"verify", "--public", foreign.publicKey.string(), P("mod.json")}).exitCode, 1);
    testpaths::WriteAll(P("mod.json.sig"), "not a signature");
    const ProgramRun damaged = Sign({"verify", "--public", foreign.publicKey.string(), P("mod.json")});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("not base64"), std::string::npos) << damaged.err;
}

TEST_F(SignTool, VerifyChecksWithTheKeysAPackedLauncherCarries)
{
    KeyGen("current");
    KeyGen("next");
    const ProgramRun pack =
        RunProgram(LAUNCHER_PACK_TOOL,
                   {"--binary", LAUNCHER_PROGRAM, "--config", (testpaths::SourceDir() / "demo/operator.ini").string(),
                    "--trust-key", P("current.pub"), "--trust-key", P("next.pub"), "--output", P("launcher")});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    testpaths::WriteAll(P("mod.json"), "{}");
    ASSERT_EQ(Sign({"sign", "--key", P("next.key"), P("mod.json")}).exitCode, 0);
    const ProgramRun verify = Sign({"verify", "--launcher", P("launcher"), P("mod.json")});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;

    KeyGen("stranger");
    ASSERT_EQ(Sign({"sign", "--key", P("stranger.key"), P("mod.json")}).exitCode, 0);
    EXPECT_EQ(Sign({"verify", "--launcher", P("launcher"), P("mod.json")}).exitCode, 1);
    const ProgramRun noKeys = Sign({"verify", "--launcher", LAUNCHER_PROGRAM, P("mod.json")});
    EXPECT_EQ(noKeys.exitCode, 1);
    EXPECT_NE(noKeys.err.find("no configuration record"), std::string::npos) << noKeys.err;
}

TEST_F(SignTool, NothingIsSignedWhenOneFileCannotBeRead)
{
    KeyGen("operator");
    testpaths::WriteAll(P("a.json"), "{}");
    const ProgramRun run = Sign({"sign", "--key", P("operator.key"), P("a.json"), P("missing.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing.json"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("a.json.sig")));
}

TEST_F(SignTool, KeysThatCannotSignAreRefusedAndOpenKeysWarnedAbout)
{
    KeyGen("operator");
    testpaths::WriteAll(P("doc"), "{}");
    openssltool::Run({"genpkey", "-algorithm", "ed25519", "-aes256", "-pass", "pass:secret", "-out", P("locked.key")});
    openssltool::Run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", P("ec.key")});
    const struct
    {
        std::string key;
        std::string message;
    } refused[] = {
        {P("operator.pub"), "no unencrypted PEM private key"},
        {P("locked.key"), "no unencrypted PEM private key"},
        {P("ec.key"), "another algorithm"},
        {P("none.key"), "cannot open"},
    };
    for (const auto& c : refused) {
        const ProgramRun run = Sign({"sign", "--key", c.key, P("doc")});
        EXPECT_EQ(run.exitCode, 1) << c.key;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.key << ": " << run.err;
        EXPECT_FALSE(fs::exists(P("doc.sig"))) << c.key;
    }
    fs::permissions(P("operator.key"), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const ProgramRun open = Sign({"sign", "--key", P("operator.key"), P("doc")});
    EXPECT_EQ(open.exitCode, 0) << open.err;
    EXPECT_NE(open.err.find("can be read by other users"), std::string::npos) << open.err;
}

TEST_F(SignTool, UsageErrorsAndHelp)
{
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {{}, 2, "give a command"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"keygen", "--private", P("k")}, 2, "--public is missing"},
        {{"keygen", "--private", P("k"), "--public", P("p"), "--key", P("x")}, 2, "--key does not go with keygen"},
        {{"sign", "--key", P("k")}, 2, "sign needs the files"},
        {{"verify", P("doc")}, 2, "verify needs --public or --launcher"},
        {{"verify", "--public", P("p"), P("a"), P("b")}, 2, "verify checks one file"},
        {{"sign", "--key"}, 2, "--key needs a value"},
        {{"sign", "--colour", "red"}, 2, "unknown option \"--colour\""},
        {{"fingerprint", P("missing.pub")}, 1, "cannot open"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Sign(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << ": " << run.err;
    }
    const ProgramRun help = Sign({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"keygen", "sign --key", "verify", "base64 -w0", "launcher-pack --trust-key"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

} // namespace
