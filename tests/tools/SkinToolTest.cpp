#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/SkinPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A real 1x1 PNG with alpha.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                    0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xD0, 0x00, 0x00, 0x04, 0x81, 0x01, 0x80, 0x2C, 0x55,
                    0xCE, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The form has four direct children, a number the round trip test counts. One of them has a path
// as its name, to try where its picture file ends up. btnStart refers to the same picture from two
// properties. The @picture paths are relative to the folder of the skin text, so the pictures must
// lie in an art folder beside it.
const char* kSkin = R"(object MainForm: TuForm
  Left = 0
  Width = 867
  Caption = '游戏登陆器'
  Color = clBtnFace
  EmbeddedFiles = <
    item
      FileName = 'readme.txt'
      ZLib = True
    end>
  object Background: TuImage
    Tag = 9999
    Picture.Data = @picture('art/background.png')
  end
  object btnStart: TuStartBtton
    Left = 700
    Picture.Data = @picture('art/start.png')
    PictureHot.Data = @picture('art/start.png')
  end
  object '../../escape': TuImage
    Picture.Data = @picture('art/start.png')
  end
  object Status: TuInfLable
    Font.Style = [fsBold]
    Ratio = 0.25s
  end
end
)";

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened reads as an
// empty string, so a test that some text is absent needs an exit code check before it, or it would
// pass without any file.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Where char is signed, a byte such as 0x89 is negative in the string; the conversion to uint8_t
// works modulo 256 and gives 0x89 back.
Bytes ReadBytes(const fs::path& path)
{
    auto text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before a test starts the tool on it.
void WriteBytes(const fs::path& path, const void* data, size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// GoogleTest builds a new fixture for each test, so the folder and the files from SetUp are not
// shared and names such as good.pkg can be used again in another test.
class SkinTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteBytes(Dir() / "src/art/background.png", kPng.data(), kPng.size());
        WriteBytes(Dir() / "src/art/start.png", kPng.data(), kPng.size());
        // strlen leaves out the terminating zero, which is not part of the skin text.
        WriteBytes(Dir() / "src/skin.txt", kSkin, std::strlen(kSkin));
    }

    const fs::path& Dir() const { return dir_.Path(); }

    ProgramRun Tool(const std::vector<std::string>& arguments) { return RunProgram(LAUNCHER_SKIN_TOOL, arguments); }

    std::string P(const std::string& relative) const { return (Dir() / relative).string(); }

private:
    testpaths::TempDir dir_;
};

TEST_F(SkinTool, CompileDecompileCompileGivesTheSameBytes)
{
    // ASSERT rather than EXPECT, because the steps that follow read the file this one writes.
    ASSERT_EQ(Tool({"compile", P("src/skin.txt"), "-o", P("first.pkg")}).exitCode, 0);
    auto decompiled = Tool({"decompile", P("first.pkg"), "-o", P("out/skin.txt"), "--pictures", P("out/art")});
    ASSERT_EQ(decompiled.exitCode, 0) << decompiled.err;
    ASSERT_EQ(Tool({"compile", P("out/skin.txt"), "-o", P("second.pkg")}).exitCode, 0);

    // The cipher starts from a random block, so packages are compared after deciphering: the zlib
    // streams inside (and the component streams inside those) are identical.
    auto first = UnpackSkinPackage(ReadBytes(P("first.pkg")));
    auto second = UnpackSkinPackage(ReadBytes(P("second.pkg")));
    EXPECT_EQ(first, second);
    // With --raw the tool writes the component stream itself, without the cipher and its random
    // start, so the files can be compared byte for byte with the unpacked packages.
    ASSERT_EQ(Tool({"compile", P("src/skin.txt"), "-o", P("first.raw"), "--raw"}).exitCode, 0);
    ASSERT_EQ(Tool({"compile", P("out/skin.txt"), "-o", P("second.raw"), "--raw"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(P("first.raw")), first);
    EXPECT_EQ(ReadBytes(P("second.raw")), first);

    auto result = ReadComponentStream(first);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.root.className, "TuForm");
    EXPECT_EQ(result.root.children.size(), 4u);

    // Pictures came out as image files referred to from the text; the hostile object name did not
    // steer the file out of the picture folder.
    auto text = ReadText(P("out/skin.txt"));
    // The picture file is named after the object and the property, with the dot turned into an
    // underscore: Background and Picture.Data give Background_Picture_Data.png.
    EXPECT_NE(text.find("Picture.Data = @picture('art/Background_Picture_Data.png')"), std::string::npos) << text;
    EXPECT_NE(text.find("Caption = '游戏登陆器'"), std::string::npos);
    EXPECT_EQ(ReadBytes(P("out/art/Background_Picture_Data.png")), kPng);
    EXPECT_EQ(ReadBytes(P("out/art/btnStart_PictureHot_Data.png")), kPng);
    // Each of the six characters in ../../ becomes an underscore, which leaves a plain file name.
    EXPECT_TRUE(fs::exists(P("out/art/______escape_Picture_Data.png")));
    // The walk covers the whole temporary folder: two levels up from out/art is Dir() itself,
    // where a name used unchanged would have put the file.
    for (const auto& entry : fs::recursive_directory_iterator(Dir())) {
        if (entry.path().filename().string().find("escape") != std::string::npos) {
            EXPECT_EQ(entry.path().parent_path(), Dir() / "out/art");
        }
    }

    // Without --pictures the pictures stay hexadecimal, and that text compiles to the same stream too.
    ASSERT_EQ(Tool({"decompile", P("first.pkg"), "-o", P("hex.txt")}).exitCode, 0);
    EXPECT_EQ(ReadText(P("hex.txt")).find("@picture"), std::string::npos);
    ASSERT_EQ(Tool({"compile", P("hex.txt"), "-o", P("hex.raw"), "--raw"}).exitCode, 0);
    // Equality with the first stream shows that both written forms of a picture, file reference
    // and hexadecimal, carry the same bytes.
    EXPECT_EQ(ReadBytes(P("hex.raw")), first);
}

TEST_F(SkinTool, FaultsInTheTextNameTheLine)
{
    // The quote on the third line is still open when the line ends, and the fault is reported for
    // that line.
    const char* broken = "object MainForm: TuForm\n  Left = 0\n  Top = 'open\nend\n";
    WriteBytes(Dir() / "broken.txt", broken, std::strlen(broken));
    auto run = Tool({"compile", P("broken.txt"), "-o", P("broken.pkg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 3: unterminated text"), std::string::npos) << run.err;
    // A refused skin leaves neither the package nor a .part file behind.
    EXPECT_FALSE(fs::exists(P("broken.pkg")));
    EXPECT_FALSE(fs::exists(P("broken.pkg.part")));

    const char* missingPicture = "object MainForm: TuForm\n\n  Picture.Data = @picture('nope.png')\nend\n";
    WriteBytes(Dir() / "missing.txt", missingPicture, std::strlen(missingPicture));
    run = Tool({"compile", P("missing.txt"), "-o", P("missing.pkg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 3: cannot read nope.png"), std::string::npos) << run.err;
}

// The window stops reading a skin at a control whose class it has not got, so the compiler refuses the
// skin there; the window compares class names without letter case, and so does the compiler.
TEST_F(SkinTool, AClassTheWindowHasNotGotIsRefusedWithItsLine)
{
    // The first two classes are refused, each with its name in the message; the third differs from
    // TuImage only in letter case and compiles.
    const struct
    {
        const char* className;
        int exitCode;
        const char* message;
    } cases[] = {
        {"TuImaeg", 1, "line 4: unknown class TuImaeg"},
        {"TEdit", 1, "line 4: unknown class TEdit"},
        {"tuimage", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        const std::string text = std::string("object MainForm: TuForm\n  Left = 0\n  object Logo: TuImage\n") +
                                 "    object Inner: " + c.className + "\n    end\n  end\nend\n";
        WriteBytes(Dir() / "classes.txt", text.data(), text.size());
        // The cases share one output name. Without the removal, a package from an earlier case
        // could pass for the output of this one, whatever order the cases are in.
        fs::remove(P("classes.pkg"));
        const auto run = Tool({"compile", P("classes.txt"), "-o", P("classes.pkg")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // An empty message is found at position 0 of any string, so the successful case passes
        // here whatever the tool prints.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(fs::exists(P("classes.pkg")), c.exitCode == 0);
    }
}

TEST_F(SkinTool, OutputFoldersAreCreatedOrTheReasonIsGiven)
{
    ASSERT_EQ(Tool({"compile", P("src/skin.txt"), "-o", P("good.pkg")}).exitCode, 0);
    // Neither new nor new/deeper exists yet, so the tool has to create more than one level.
    auto run = Tool({"decompile", P("good.pkg"), "-o", P("new/deeper/skin.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadText(P("new/deeper/skin.txt")).find("object MainForm: TuForm"), std::string::npos);
    ASSERT_EQ(Tool({"compile", P("new/deeper/skin.txt"), "-o", P("again/skin.pkg")}).exitCode, 0);
    // Two compilations differ in their cipher text even for equal skins, hence the comparison
    // after unpacking.
    EXPECT_EQ(UnpackSkinPackage(ReadBytes(P("again/skin.pkg"))), UnpackSkinPackage(ReadBytes(P("good.pkg"))));

    // A file where the folder should be: the operating system's reason, and nothing written.
    WriteBytes(Dir() / "plain", "x", 1);
    run = Tool({"decompile", P("good.pkg"), "-o", P("plain/skin.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("plain: Not a directory"), std::string::npos) << run.err;
    // The file standing in the way must keep its content.
    EXPECT_EQ(ReadText(P("plain")), "x");
}

TEST_F(SkinTool, DeepNestingIsALineNumberedFault)
{
    // Collection item orders nested a few thousand deep once overflowed the compiler's stack.
    std::string nested = "object MainForm: TuForm\n  Left = 0\n  Items = ";
    for (int i = 0; i < 20000; ++i) {
        nested += "<item[";
    }
    nested += "\nend\n";
    WriteBytes(Dir() / "nested.txt", nested.data(), nested.size());
    auto run = Tool({"compile", P("nested.txt"), "-o", P("nested.pkg")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("line 3: values nested too deeply"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("nested.pkg")));
}

TEST_F(SkinTool, DamagedPackagesAreReported)
{
    ASSERT_EQ(Tool({"compile", P("src/skin.txt"), "-o", P("good.pkg")}).exitCode, 0);
    auto package = ReadBytes(P("good.pkg"));
    // Half a package no longer holds a whole compressed stream, so the fault shows in
    // decompression and the message mentions zlib.
    WriteBytes(Dir() / "cut.pkg", package.data(), package.size() / 2);
    auto run = Tool({"decompile", P("cut.pkg"), "-o", P("cut.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("zlib"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("cut.txt")));

    // A plain stream cut short names the byte where it broke.
    ASSERT_EQ(Tool({"compile", P("src/skin.txt"), "-o", P("good.raw"), "--raw"}).exitCode, 0);
    auto raw = ReadBytes(P("good.raw"));
    // Without the package around it there is no zlib step to notice the cut, so the component
    // stream reader itself must report the fault. The test does not fix the byte number, only that
    // one is announced.
    WriteBytes(Dir() / "cut.raw", raw.data(), 40);
    run = Tool({"decompile", P("cut.raw"), "-o", P("cut.txt"), "--raw"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("damaged component stream at byte"), std::string::npos) << run.err;
}

TEST_F(SkinTool, CommandLine)
{
    auto help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("launcher-skin compile <skin.txt> -o <package>"), std::string::npos);

    struct Case
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Faults in the arguments give exit code 2. The names x.txt, y and p are only placeholders,
    // since the arguments are refused before the files matter.
    const Case cases[] = {
        {{}, "expected a command"},
        {{"compile", "x.txt"}, "missing -o"},
        {{"build", "x.txt", "-o", "y"}, "unknown command build"},
        {{"compile", "x.txt", "-o"}, "-o needs a value"},
        {{"compile", "x.txt", "-o", "y", "--fast"}, "unknown option --fast"},
        {{"compile", "x.txt", "-o", "y", "--pictures", "p"}, "--pictures belongs to decompile"},
    };
    for (const auto& c : cases) {
        auto run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // This command line is well formed, so the absent file counts as a fault in the files: exit
    // code 1, not 2.
    auto missing = Tool({"compile", P("absent.txt"), "-o", P("y")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

} // namespace
