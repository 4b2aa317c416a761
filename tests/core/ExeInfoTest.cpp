/*
 * Packs executables in memory, writes them to a temporary folder and checks what ExeInfoReader
 * gets back. PackExecutable appends the skin, the twice enciphered record and a tail record to an
 * image; the reader must find that tail again, at the end of an unsigned file or in front of the
 * certificate table of a signed one. Log lines are checked too, because they show where the reader
 * looked and why it gave up. A failed read leaves a termination request behind, so the fixture
 * clears it around each test.
 */
#include "core/ExeInfo.h"

#include "common/LogCapture.h"
#include "common/PeImage.h"
#include "common/TestPaths.h"
#include "core/Termination.h"
#include "deployment/DeploymentSettings.h"
#include "platform/Folders.h"
#include "support/KeyTextCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

size_t LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&prefix](const std::string& line) { return line.starts_with(prefix); }));
}

using Bytes = std::vector<std::uint8_t>;
using peimage::PeImage;
using peimage::Put;
using peimage::SecurityEntry;
using peimage::Signed;

// Apart from the ELF identification the file is zero, so there is no PE header that could lead to
// a certificate table. Appended data starts at offset 6000, the number that comes back as
// nSkinOffset and that the hand-made tail records carry.
Bytes ElfImage()
{
    Bytes image(6000, 0);
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), image.begin());
    return image;
}

// nGMChannel is negative so that a lost sign would show. The skin fields stay as constructed,
// because packing fills them in.
AExecutableStructure SampleRecord(const std::string& title = "演示服")
{
    AExecutableStructure record;
    record.sTitle = title;
    record.ServerListURL = "local";
    record.sAppName = "VrennDemo";
    record.sHomePage = "http://127.0.0.1/home";
    record.sConfigAddress = "http://127.0.0.1/config";
    record.sGameAddress = "mod_tzmr";
    record.sSignKey = "sign-key-text";
    record.nGMNum = 17;
    record.nGMChannel = -3;
    return record;
}

std::string Hex8(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.8llx", static_cast<unsigned long long>(value));
    return text;
}

class ExeInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearTerminationRequest(); }
    void TearDown() override { ClearTerminationRequest(); }

    // The stream is a temporary, closed at the end of its statement and so before a reader opens
    // the path. Opening truncates, so one name can be written repeatedly without bytes left over
    // from a longer file.
    std::string Write(const Bytes& bytes, const std::string& name = "launcher")
    {
        const auto path = dir_.Path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    testpaths::TempDir dir_;
};

// The skin lies directly behind the image, hence offset 6000 and size 300 in the record that comes
// back. The certificate values are logged as zero because the file has no such table.
TEST_F(ExeInfoTest, UnsignedPackedFileIsReadAndLoadLogsItsFields)
{
    const Bytes skin(300, 0x42);
    const std::string path = Write(PackExecutable(ElfImage(), skin, SampleRecord()));
    ExeInfoReader reader(path);
    AExecutableStructure info;
    LogCapture log;
    ASSERT_TRUE(reader.Load(info));
    AExecutableStructure expected = SampleRecord();
    expected.nSkinOffset = 6000;
    expected.nSkinSize = 300;
    EXPECT_EQ(info, expected);
    EXPECT_FALSE(TerminationRequested());
    const std::vector<std::string> wanted = {
        "LoadExeInfo " + path,
        "证书偏移 00000000",
        "证书大小 00000000",
        "sAppName VrennDemo",
        "sHomePage http://127.0.0.1/home",
        "sConfigAddress http://127.0.0.1/config",
        "sGameAddress mod_tzmr",
        "nGMNum 17",
        "nGMChannel -3",
    };
    EXPECT_TRUE(log.HasInOrder(wanted));
}

// The reader keeps the adjustment found by its first read, so the second gives an equal record
// without logging the certificate entry again.
TEST_F(ExeInfoTest, ReadLogsNoFieldsAndFindsTheAdjustmentOnlyOnce)
{
    const std::string path = Write(PackExecutable(ElfImage(), {}, SampleRecord()));
    ExeInfoReader reader(path);
    AExecutableStructure first;
    AExecutableStructure second;
    LogCapture log;
    ASSERT_TRUE(reader.Read(first));
    ASSERT_TRUE(reader.Read(second));
    EXPECT_EQ(first, second);
    // Only the certificate entry of the first read; no field is logged.
    EXPECT_TRUE(log.HasInOrder({"证书偏移 00000000", "证书大小 00000000"}));
    EXPECT_EQ(LinesStartingWith(log.Stop(), "证书偏移 "), 1u);
    EXPECT_EQ(LinesStartingWith(log.Stop(), "sAppName "), 0u);
}

// Every alignment a signing tool may leave between the tail record and the certificate table, with the PE
// header where the launcher's own is (256, PE32: the security entry at 408) and elsewhere.
TEST_F(ExeInfoTest, SignedFilesAreReadThroughTheCertificateScan)
{
    // In PE32 the security entry lies 24 + 96 + 4 * 8 = 152 bytes behind the start of the PE
    // header, in PE32+ 16 bytes further. The wide layout therefore checks that the reader goes by
    // the kind of optional header.
    const struct
    {
        std::uint32_t peOffset;
        bool wide;
    } layouts[] = {{256, false}, {0x80, false}, {0x100, true}};
    for (const auto& layout : layouts) {
        const Bytes packed = PackExecutable(PeImage(layout.peOffset, layout.wide), {}, SampleRecord());
        for (size_t alignment = 0; alignment <= 95; ++alignment) {
            SCOPED_TRACE("pe at " + std::to_string(layout.peOffset) + ", alignment " + std::to_string(alignment));
            const Bytes file = Signed(packed, layout.peOffset, layout.wide, alignment);
            ExeInfoReader reader(Write(file));
            AExecutableStructure info;
            LogCapture log;
            ASSERT_TRUE(reader.Read(info));
            EXPECT_EQ(info.sTitle, "演示服");
            // Try 0 looks 4 bytes past the start of the certificate table, and each further try
            // one byte lower. With alignment 10 the table starts at packed.size() + 10, so try 14
            // stands at packed.size() + 10 + 4 - 14 = packed.size(), where the packed file ends.
            // The largest alignment here, 95, is met at try 99.
            const int match = 4 + static_cast<int>(alignment);
            const std::string matchLine = "I " + std::to_string(match) + "  " + Hex8(packed.size()) +
                                          "  FileSize:" + Hex8(4096) + "  Flag:05f5e0ff";
            EXPECT_TRUE(log.HasInOrder({"证书偏移 " + Hex8(packed.size() + alignment), "证书大小 " + Hex8(1024),
                                        "原始程序大小 " + Hex8(file.size() - 1024), matchLine}));
            // One line per try: the scan ends at the match.
            EXPECT_EQ(LinesStartingWith(log.Stop(), "I "), static_cast<size_t>(match) + 1);
            EXPECT_FALSE(TerminationRequested());
        }
    }
}

// Out of the scan's reach the adjustment stays 0, and the last 1440 bytes of the certificate table are
// taken for the record: here they hold one, so it shows which bytes were read.
TEST_F(ExeInfoTest, TailOutOfReachReadsTheEndOfTheCertificateTable)
{
    // With 200 bytes of padding, try 99 stands at packed.size() + 200 + 4 - 99 = packed.size() +
    // 105. That is still inside the padding, whose filler the last assertion finds as FileSize and
    // Flag.
    const Bytes packed = PackExecutable(PeImage(256, false), {}, SampleRecord("签名前的记录"));
    Bytes file = Signed(packed, 256, false, 200, 4000);
    // An empty image without a skin packs to just the record and its tail. The other title tells
    // this record from the one in front of the padding.
    const Bytes inTable = PackExecutable({}, {}, SampleRecord("证书表末尾"));
    std::copy(inTable.begin(), inTable.end(), file.end() - 1440);
    ExeInfoReader reader(Write(file));
    AExecutableStructure info;
    LogCapture log;
    ASSERT_TRUE(reader.Read(info));
    EXPECT_EQ(info.sTitle, "证书表末尾");
    EXPECT_GE(log.IndexOf("I 99  " + Hex8(file.size() - 4000 + 4 - 99) + "  FileSize:5a5a5a5a  Flag:5a5a5a5a"), 0);
}

// Headers that lie are read as "no certificate table"; the unsigned layout at the end still reads.
TEST_F(ExeInfoTest, LyingPeHeadersFallBackToTheUnsignedLayout)
{
    const Bytes packed = PackExecutable(PeImage(256, false), {}, SampleRecord());
    // Counted from the PE header at 256, +20 is the size of the optional header, +24 its magic
    // number and +24 + 92 the number of data directory entries. Four entries are too few, since
    // the security entry is the fifth.
    const struct
    {
        const char* what;
        size_t offset;
        std::uint32_t value;
        unsigned width;
    } lies[] = {
        {"PE header beyond the end", 0x3C, 0xFFFFFFF0, 4},
        {"optional header too small", 256 + 20, 8, 2},
        {"four data directory entries", 256 + 24 + 92, 4, 4},
        {"unknown optional header", 256 + 24, 0x107, 2},
        {"certificate table larger than the file", 412, 0x7FFFFFF0, 4},
        {"negative certificate offset", 408, 0x80000000, 4},
    };
    for (const auto& lie : lies) {
        Bytes file = packed;
        // A plausible entry is planted first, 100 bytes at 3000 and so inside the 4096-byte image.
        // A reader that overlooked a lie in the headers would take it for a certificate table and
        // search in the wrong place.
        Put(file, 408, 3000);
        Put(file, 412, 100);
        Put(file, lie.offset, lie.value, lie.width);
        ExeInfoReader reader(Write(file));
        AExecutableStructure info;
        LogCapture log;
        EXPECT_TRUE(reader.Read(info)) << lie.what;
        EXPECT_EQ(info.sTitle, "演示服") << lie.what;
    }
}

TEST_F(ExeInfoTest, UnreadableConfigurationLeavesTheRecordAndAsksToTerminate)
{
    const Bytes packed = PackExecutable(ElfImage(), Bytes(50, 1), SampleRecord());
    const Bytes plain = EncodeExecutableRecord(SampleRecord());
    // Both files get a valid tail record, so the reader finds the configuration and fails at
    // deciphering it. The second has the right keys in swapped roles, which shows that the two
    // layers are not interchangeable.
    Bytes wrongKey = ElfImage();
    Bytes swappedKeys = ElfImage();
    const auto tail = EncodeTailRecord({6000, kTailRecordFlag});
    for (auto [file, inner, outer] :
         {std::tuple{&wrongKey, std::string("wrong inner"), std::string("wrong outer")},
          std::tuple{&swappedKeys, std::string(deployment::kOuterKeyText), std::string(deployment::kInnerKeyText)}}) {
        const Bytes enciphered = EncipherBytes(EncipherBytes(plain, inner), outer);
        file->insert(file->end(), enciphered.begin(), enciphered.end());
        file->insert(file->end(), tail.begin(), tail.end());
    }
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"unpacked executable", ElfImage(), "no configuration record is appended"},
        {"truncated", Bytes(packed.begin(), packed.end() - 100), "no configuration record is appended"},
        {"wrong key", wrongKey, "does not decipher"},
        {"keys in the wrong order", swappedKeys, "does not decipher"},
        {"tiny", Bytes(10, 0), "too small"},
        {"empty", Bytes{}, "too small"},
    };
    for (const auto& c : cases) {
        // A request left by the previous case would let the check below pass although this case
        // asked for nothing.
        ClearTerminationRequest();
        const std::string path = Write(c.bytes, "case");
        ExeInfoReader reader(path);
        AExecutableStructure info = SampleRecord("untouched");
        LogCapture log;
        EXPECT_FALSE(reader.Read(info)) << c.what;
        EXPECT_EQ(info, SampleRecord("untouched")) << c.what;
        EXPECT_TRUE(TerminationRequested()) << c.what;
        int diagnostics = 0;
        for (const auto& line : log.Stop()) {
            if (line.starts_with("ReadExeInfo: ")) {
                ++diagnostics;
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
                EXPECT_NE(line.find(path), std::string::npos) << line;
            }
        }
        EXPECT_EQ(diagnostics, 1) << c.what;
    }
}

TEST_F(ExeInfoTest, MissingFileIsOneDiagnosticLine)
{
    ExeInfoReader reader((dir_.Path() / "missing").string());
    AExecutableStructure info;
    LogCapture log;
    EXPECT_FALSE(reader.Read(info));
    EXPECT_TRUE(TerminationRequested());
    EXPECT_EQ(LinesStartingWith(log.Stop(), "ReadExeInfo: "), 1u);
    EXPECT_TRUE(log.HasContaining("ReadExeInfo: cannot open"));
}

// The test program itself is the running executable, and it carries no configuration.
TEST_F(ExeInfoTest, TheRunningExecutableIsWhatTheProcessWideReadersRead)
{
    // No path is passed here, so the logged one shows which file was chosen. The failed load must
    // leave the record as it was constructed.
    AExecutableStructure info;
    LogCapture log;
    EXPECT_FALSE(LoadExeInfo(info));
    EXPECT_TRUE(TerminationRequested());
    EXPECT_TRUE(log.Has("LoadExeInfo " + platform::ExecutablePath()));
    EXPECT_TRUE(log.HasContaining("no configuration record is appended"));
    EXPECT_EQ(info, AExecutableStructure{});
}

} // namespace
