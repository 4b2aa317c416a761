#include "common/OpenSslTool.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "deployment/DeploymentSettings.h"
#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "support/ByteSource.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char kConfig[] = R"(; A demo operator
# both comment styles
sTitle = Vrenn 演示服
ServerListURL=local
ServerListURL2=http://127.0.0.1:8080/backup.json
ServerListURL3=
sAppName=VrennDemo
sHomePage=http://127.0.0.1/
sConfigAddress=http://127.0.0.1/config
sGameAddress=mod_tzmr
sSignKey=operator-sign-key
nGMNum=1024
nGMChannel=-7
)";

std::string ReplaceLine(std::string text, const std::string& start, const std::string& replacement)
{
    const auto at = text.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    text.replace(at, text.find('\n', at) - at, replacement);
    return text;
}

class PackTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testpaths::WriteAll(P("operator.ini"), std::string_view(kConfig));
        fs::create_directory(P("out"));
    }

    std::string P(const std::string& name) const { return (dir_.Path() / name).string(); }

    ProgramRun Tool(const std::vector<std::string>& arguments, const std::string& input = {})
    {
        return RunProgram(LAUNCHER_PACK_TOOL, arguments, {.input = input});
    }

    ProgramRun Pack(const std::string& config, const std::string& binary = LAUNCHER_PROGRAM)
    {
        testpaths::WriteAll(P("case.ini"), config);
        return Tool({"--binary", binary, "--config", P("case.ini"), "--output", P("out/launcher")});
    }

    testpaths::TempDir dir_;
};

EmbeddedRecord ReadBack(const std::string& path)
{
    std::string error;
    const auto file = FileByteSource::Open(path, error);
    if (file == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    return ReadEmbeddedRecord(*file, GetCertificateAdjustment(*file));
}

TEST_F(PackTool, PacksTheBuiltLauncherAndTheLauncherReaderReadsItBack)
{
    const Bytes launcher = ReadWholeFile(LAUNCHER_PROGRAM);
    Bytes skin(3000);
    for (size_t i = 0; i < skin.size(); ++i) {
        skin[i] = static_cast<std::uint8_t>(i * 7);
    }
    testpaths::WriteAll(P("skin.pkg"), skin);
    const ProgramRun run = Tool({"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--skin", P("skin.pkg"),
                                 "--output", P("packed")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("launcher (ELF), version "), std::string::npos) << run.out;

    const Bytes packed = ReadWholeFile(P("packed"));
    ASSERT_EQ(packed.size(), launcher.size() + skin.size() + 1440);
    EXPECT_TRUE(std::equal(launcher.begin(), launcher.end(), packed.begin()));
    EXPECT_NE(fs::status(P("packed")).permissions() & fs::perms::owner_exec, fs::perms::none);

    const EmbeddedRecord embedded = ReadBack(P("packed"));
    ASSERT_TRUE(embedded.record.has_value()) << embedded.error;
    const AExecutableStructure& record = *embedded.record;
    EXPECT_EQ(record.sTitle, "Vrenn 演示服");
    EXPECT_EQ(record.ServerListURL, "local");
    EXPECT_EQ(record.ServerListURL2, "http://127.0.0.1:8080/backup.json");
    EXPECT_EQ(record.ServerListURL3, "");
    EXPECT_EQ(record.sAppName, "VrennDemo");
    EXPECT_EQ(record.sSignKey, "operator-sign-key");
    EXPECT_EQ(record.nGMNum, 1024);
    EXPECT_EQ(record.nGMChannel, -7);
    EXPECT_EQ(embedded.tail->FileSize, launcher.size());
    ASSERT_EQ(record.nSkinSize, 3000);
    ASSERT_EQ(static_cast<size_t>(record.nSkinOffset), launcher.size());
    EXPECT_TRUE(std::equal(skin.begin(), skin.end(), packed.begin() + record.nSkinOffset));

    // Packing the packed copy again starts from the launcher part, without the skin this time.
    const ProgramRun again = Tool({"--binary", P("packed"), "--config", P("operator.ini"), "--output", P("packed")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("repacked from its original " + std::to_string(launcher.size()) + " bytes"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(fs::file_size(P("packed")), launcher.size() + 1440);
    const EmbeddedRecord repacked = ReadBack(P("packed"));
    ASSERT_TRUE(repacked.record.has_value());
    EXPECT_EQ(repacked.record->nSkinOffset, 0);
    EXPECT_EQ(repacked.record->nSkinSize, 0);
}

TEST_F(PackTool, InspectPrintsTheRecordInTheConfigurationForm)
{
    ASSERT_EQ(Tool({"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--output", P("packed")}).exitCode, 0);
    const ProgramRun inspect = Tool({"--inspect", P("packed")});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    for (const char* line : {"\nsTitle=Vrenn 演示服\n", "\nServerListURL=local\n", "\nServerListURL3=\n",
                             "\n; nSkinSize=0\n", "\nnGMNum=1024\n", "\nnGMChannel=-7\n"}) {
        EXPECT_NE(inspect.out.find(line), std::string::npos) << line << inspect.out;
    }
    EXPECT_EQ(inspect.out.find("operator-sign-key"), std::string::npos) << "the signing key is shown";
    const ProgramRun secrets = Tool({"--inspect", P("packed"), "--show-secrets"});
    EXPECT_NE(secrets.out.find("\nsSignKey=operator-sign-key\n"), std::string::npos) << secrets.out;

    // The printed form is a configuration that packs to the same record.
    testpaths::WriteAll(P("again.ini"), secrets.out);
    ASSERT_EQ(Tool({"--binary", LAUNCHER_PROGRAM, "--config", P("again.ini"), "--output", P("again")}).exitCode, 0);
    EXPECT_EQ(ReadBack(P("again")).record, ReadBack(P("packed")).record);

    const ProgramRun unpacked = Tool({"--inspect", LAUNCHER_PROGRAM});
    EXPECT_EQ(unpacked.exitCode, 1);
    EXPECT_NE(unpacked.err.find("no configuration record is appended"), std::string::npos) << unpacked.err;
}

// The launcher library tells its diagnostics ("[Vrenn] 证书偏移 ...") on standard error; the tools that
// use it print only what they were asked for, and those lines only with --verbose.
TEST_F(PackTool, ToolsPrintOnlyWhatTheyWereAskedForAndTheDiagnosticsWithVerbose)
{
    const std::string packArguments[] = {"--binary",        LAUNCHER_PROGRAM, "--config",
                                         P("operator.ini"), "--output",       P("packed")};
    const struct
    {
        const char* what;
        const char* tool;
        std::vector<std::string> arguments;
        // Whether the library has something to say on this path (it reads a packed copy's record).
        bool diagnoses;
    } cases[] = {
        {"pack", LAUNCHER_PACK_TOOL, std::vector<std::string>(std::begin(packArguments), std::end(packArguments)),
         false},
        {"inspect", LAUNCHER_PACK_TOOL, {"--inspect", P("packed")}, true},
        {"verify", LAUNCHER_SIGN_TOOL, {"verify", "--launcher", P("packed"), P("operator.ini")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun quiet = RunProgram(c.tool, c.arguments);
        EXPECT_EQ(quiet.out.find("[Vrenn]"), std::string::npos) << quiet.out;
        EXPECT_EQ(quiet.err.find("[Vrenn]"), std::string::npos) << quiet.err;
        std::vector<std::string> verbose = c.arguments;
        verbose.push_back("--verbose");
        const ProgramRun told = RunProgram(c.tool, verbose);
        EXPECT_EQ(told.exitCode, quiet.exitCode) << told.err;
        EXPECT_EQ(told.out, quiet.out);
        EXPECT_EQ(told.err.find("[Vrenn] ") != std::string::npos, c.diagnoses) << told.err;
    }
}

TEST_F(PackTool, ConfigurationErrorsAreNamedAndNothingIsWritten)
{
    const std::string config = kConfig;
    const struct
    {
        const char* what;
        std::string config;
        std::string message;
    } cases[] = {
        {"missing field", ReplaceLine(config, "nGMChannel=", ""), "missing field nGMChannel"},
        {"unknown field", config + "sTitel=x\n", "case.ini:14: unknown field \"sTitel\""},
        {"repeated field", config + "sAppName=Other\n", "sAppName is set again (first on line 7)"},
        {"skin field", config + "nSkinSize=5\n", "nSkinSize is set by the packing"},
        {"no equals sign", config + "just words\n", "expected Field=value"},
        {"text too long", ReplaceLine(config, "sAppName=", "sAppName=演示服演示服演示服演示"), "sAppName is 22 bytes"},
        {"text too long", ReplaceLine(config, "sTitle", "sTitle=" + std::string(101, 't')),
         "sTitle is 101 bytes in the ANSI code page (GBK); the field holds at most 100"},
        {"not in the code page", ReplaceLine(config, "sTitle", "sTitle=Vrenn \xF0\x9F\x98\x80"),
         "sTitle has characters that the ANSI code page (GBK) cannot hold"},
        {"not UTF-8", ReplaceLine(config, "sHomePage=", "sHomePage=\xC3("), "sHomePage is not valid UTF-8"},
        {"control character", ReplaceLine(config, "sGameAddress=", "sGameAddress=a\x01z"),
         "sGameAddress holds a control character"},
        {"not a number", ReplaceLine(config, "nGMNum=", "nGMNum=12a"), "nGMNum must be an integer"},
        {"number out of range", ReplaceLine(config, "nGMNum=", "nGMNum=2147483648"), "nGMNum must be an integer"},
        {"empty number", ReplaceLine(config, "nGMNum=", "nGMNum="), "nGMNum must be an integer"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Pack(c.config);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(fs::exists(P("out/launcher"))) << c.what;
    }
    // Every problem at once, not one per run.
    const ProgramRun many = Pack(ReplaceLine(ReplaceLine(config, "nGMNum=", "nGMNum=x"), "nGMChannel=", ""));
    EXPECT_NE(many.err.find("nGMNum must be an integer"), std::string::npos) << many.err;
    EXPECT_NE(many.err.find("missing field nGMChannel"), std::string::npos) << many.err;
}

Bytes PeStub(bool signedAlready)
{
    Bytes pe(1024, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[0x3C] = 0x80;
    pe[0x80] = 'P';
    pe[0x81] = 'E';
    pe[0x80 + 20] = 224; // optional header size
    pe[0x80 + 24] = 0x0B;
    pe[0x80 + 25] = 0x01;
    pe[0x80 + 24 + 92] = 16;
    if (signedAlready) {
        pe[0x80 + 24 + 96 + 32] = 0x00; // certificate table at 0x300, 0x100 bytes
        pe[0x80 + 24 + 96 + 33] = 0x03;
        pe[0x80 + 24 + 96 + 37] = 0x01;
    }
    return pe;
}

TEST_F(PackTool, OnlyLaunchersArePacked)
{
    Bytes elfWithoutNote(4096, 0);
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), elfWithoutNote.begin());
    testpaths::WriteAll(P("plain-elf"), elfWithoutNote);
    testpaths::WriteAll(P("pe"), PeStub(false));
    testpaths::WriteAll(P("signed-pe"), PeStub(true));
    testpaths::WriteAll(P("text"), std::string_view("just some text, long enough to be anything at all"));
    // A packed copy made with other key texts: the tail is there, the record does not decipher.
    Bytes foreign = ReadWholeFile(LAUNCHER_PROGRAM);
    const Bytes noise = EncipherBytes(EncipherBytes(Bytes(1416, 'x'), "other inner"), "other outer");
    foreign.insert(foreign.end(), noise.begin(), noise.end());
    const Bytes tail = {0x10, 0, 0, 0, 0xFF, 0xE0, 0xF5, 0x05};
    foreign.insert(foreign.end(), tail.begin(), tail.end());
    testpaths::WriteAll(P("foreign"), foreign);

    const struct
    {
        std::string binary;
        std::string message;
    } refused[] = {
        {P("plain-elf"), "an ELF file without the launcher's note"},
        {P("signed-pe"), "is signed: pack the unsigned launcher"},
        {P("text"), "neither a launcher ELF file"},
        {P("missing"), "cannot open"},
        {P("foreign"), "does not decipher with this build's key texts"},
    };
    for (const auto& c : refused) {
        const ProgramRun run = Pack(kConfig, c.binary);
        EXPECT_EQ(run.exitCode, 1) << c.binary;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.binary << ": " << run.err;
    }
    const ProgramRun pe = Pack(kConfig, P("pe"));
    EXPECT_EQ(pe.exitCode, 0) << pe.err;
    EXPECT_NE(pe.out.find("Windows program (PE header)"), std::string::npos);
    EXPECT_EQ(ReadBack(P("out/launcher")).record->sTitle, "Vrenn 演示服");
}

TEST_F(PackTool, ArgumentAndFileErrors)
{
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini")}, 1, "--output is missing"},
        {{"--binary", LAUNCHER_PROGRAM, "--config", P("missing.ini"), "--output", P("x")}, 1, "cannot open"},
        {{"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--output", P("no/such/folder/x")},
         1,
         "cannot write"},
        {{"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--skin", P("none"), "--output", P("x")},
         1,
         "cannot open"},
        {{"--frobnicate"}, 2, "unknown argument \"--frobnicate\""},
        {{"--binary"}, 2, "--binary needs a value"},
        {{"--inspect", P("x"), "--encipher-text", "y"}, 2, "give one of"},
        {{}, 2, "Usage:"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << ": " << run.err;
    }
    testpaths::WriteAll(P("empty.pkg"), std::string_view());
    const ProgramRun emptySkin = Tool(
        {"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--skin", P("empty.pkg"), "--output", P("x")});
    EXPECT_EQ(emptySkin.exitCode, 1);
    EXPECT_NE(emptySkin.err.find("is empty"), std::string::npos);
    EXPECT_FALSE(fs::exists(P("x")));

    const ProgramRun help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"Usage:", "--binary", "--inspect", "--encipher-text", "游戏登陆器"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

// Keys made by the openssl command, as an operator with other tools makes them.
TEST_F(PackTool, TrustKeysRideInTheCopyAndInspectShowsTheirFingerprints)
{
    const openssltool::KeyPair current = openssltool::MakeEd25519Key(dir_.Path(), "current");
    const openssltool::KeyPair next = openssltool::MakeEd25519Key(dir_.Path(), "next");
    const ProgramRun run =
        Tool({"--binary", LAUNCHER_PROGRAM, "--config", P("operator.ini"), "--trust-key", current.publicKey.string(),
              "--trust-key=" + next.publicKey.string(), "--output", P("packed")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto fingerprintOf = [](const openssltool::KeyPair& pair) {
        return openssltool::Shell("openssl pkey -pubin -in " + openssltool::Quoted(pair.publicKey) +
                                  " -outform DER | tail -c 32 | sha256sum")
            .substr(0, 64);
    };
    EXPECT_NE(run.out.find("trust key " + fingerprintOf(current)), std::string::npos) << run.out;

    // The record reads as it always did; the keys come in the order given.
    EXPECT_EQ(fs::file_size(P("packed")), ReadWholeFile(LAUNCHER_PROGRAM).size() + 80 + 1440);
    EXPECT_EQ(ReadBack(P("packed")).record->sTitle, "Vrenn 演示服");
    std::string error;
    const auto file = FileByteSource::Open(P("packed"), error);
    const TrustKeys keys = ReadTrustKeys(*file, ReadBack(P("packed")));
    ASSERT_EQ(keys.state, TrustKeysState::Found) << keys.error;
    ASSERT_EQ(keys.keys.size(), 2u);
    EXPECT_EQ(KeyFingerprint(keys.keys[0]), fingerprintOf(current));
    EXPECT_EQ(KeyFingerprint(keys.keys[1]), fingerprintOf(next));

    const ProgramRun inspect = Tool({"--inspect", P("packed")});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("\n; trust key 1 SHA-256 " + fingerprintOf(current) + "\n"), std::string::npos)
        << inspect.out;
    EXPECT_NE(inspect.out.find("\n; trust key 2 SHA-256 " + fingerprintOf(next) + "\n"), std::string::npos);

    // Packed again without --trust-key, the copy carries none, exactly as a copy that never had any.
    ASSERT_EQ(Tool({"--binary", P("packed"), "--config", P("operator.ini"), "--output", P("packed")}).exitCode, 0);
    EXPECT_EQ(fs::file_size(P("packed")), ReadWholeFile(LAUNCHER_PROGRAM).size() + 1440);
    const ProgramRun without = Tool({"--inspect", P("packed")});
    EXPECT_NE(without.out.find("; no trust keys"), std::string::npos) << without.out;
}

TEST_F(PackTool, TrustKeysThatCannotBeCarriedAreRefused)
{
    const openssltool::KeyPair a = openssltool::MakeEd25519Key(dir_.Path(), "a");
    const openssltool::KeyPair b = openssltool::MakeEd25519Key(dir_.Path(), "b");
    const openssltool::KeyPair third = openssltool::MakeEd25519Key(dir_.Path(), "c");
    openssltool::Run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", P("ec.key")});
    openssltool::Run({"pkey", "-in", P("ec.key"), "-pubout", "-out", P("ec.pub")});
    const struct
    {
        std::vector<std::string> keys;
        std::string message;
    } cases[] = {
        {{a.publicKey, b.publicKey, third.publicKey}, "at most 2 --trust-key"},
        {{a.publicKey, a.publicKey}, "the same key as an earlier --trust-key"},
        {{a.privateKey}, "holds a private key"},
        {{P("ec.pub")}, "another algorithm"},
        {{P("operator.ini")}, "no PEM public key"},
        {{P("missing.pub")}, "cannot open"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--binary",        LAUNCHER_PROGRAM, "--config",
                                              P("operator.ini"), "--output",       P("out/launcher")};
        for (const std::string& key : c.keys) {
            arguments.insert(arguments.end(), {"--trust-key", key});
        }
        const ProgramRun run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << ": " << run.err;
        EXPECT_FALSE(fs::exists(P("out/launcher"))) << c.message;
    }
    EXPECT_EQ(Tool({"--inspect", P("x"), "--trust-key", a.publicKey.string()}).exitCode, 2);
}

TEST_F(PackTool, EncipheredTextsDecipherWithTheLongKeyText)
{
    const ProgramRun argument = Tool({"--encipher-text", "Hs7kQ2mW9xLp4vRt"});
    ASSERT_EQ(argument.exitCode, 0) << argument.err;
    ASSERT_FALSE(argument.out.empty());
    EXPECT_EQ(argument.out.back(), '\n');
    EXPECT_EQ(Utf16ToUtf8(DecipherTextLongKey(argument.out.substr(0, argument.out.size() - 1))), "Hs7kQ2mW9xLp4vRt");

    const ProgramRun input = Tool({"--encipher-text", "-"}, "密钥文本 key\n");
    ASSERT_EQ(input.exitCode, 0) << input.err;
    EXPECT_EQ(Utf16ToUtf8(DecipherTextLongKey(input.out.substr(0, input.out.size() - 1))), "密钥文本 key");

    // The handshake key texts of this build are in that form.
    for (const std::string_view stored : {deployment::kHandshakeKeyText1, deployment::kHandshakeKeyText2}) {
        EXPECT_EQ(DecipherTextLongKey(stored).size(), 16u) << stored;
    }

    const ProgramRun empty = Tool({"--encipher-text", "-"}, "");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("empty"), std::string::npos);
}

} // namespace
