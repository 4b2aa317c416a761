#include "update/ArchiveExtractor.h"

#include "common/LogCapture.h"
#include "common/TestPaths.h"
#include "update/ArchiveEntryPath.h"
#include "update/TestZip.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using Kind = TestZipEntry::Kind;

namespace {

// The tests build paths with std::filesystem while the extractor takes QString. fromStdString
// reads the narrow path as UTF-8, which the tests with Chinese file names rely on.
QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A file that cannot be opened reads as "<missing>", not as an empty array, so comparing with ""
// passes for an empty file and fails for an absent one.
QByteArray ReadAll(const fs::path& path)
{
    QFile file(Q(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const fs::path& path, const QByteArray& bytes)
{
    // An ofstream does not create folders, so the parents have to exist first. The stream is a
    // temporary that closes at the end of its statement, so the bytes are in the file when the
    // function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Every path below a folder, relative to it.
std::set<std::string> Tree(const fs::path& folder)
{
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        // generic_string puts forward slashes between the components, so expected sets can be
        // written with "/". Folders enter the set too: data/old.txt also brings "data".
        paths.insert(fs::relative(item.path(), folder).generic_string());
    }
    return paths;
}

} // namespace

TEST(ConfineEntryPath, AcceptsNamesBelowTheFolderAndRefusesTheRest)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* relative; // nullptr: refused
    };
    // Accepted names come back normalised: backslashes turn into slashes, and "." components,
    // empty components and a trailing slash drop out, so "./a//b/./c" gives "a/b/c". Two dots are
    // refused as a whole component but not inside a name, which is why "a..b/..c" passes. "a/.."
    // is refused although it would resolve to the folder itself.
    const Case cases[] = {
        {u"a.txt", u"a.txt"},
        {u"data/map/1.map", u"data/map/1.map"},
        {u"data\\map\\1.map", u"data/map/1.map"},
        {u"./a//b/./c", u"a/b/c"},
        {u"folder/", u"folder"},
        {u"数据/图片.png", u"数据/图片.png"},
        {u"a..b/..c", u"a..b/..c"},
        {u"../evil", nullptr},
        {u"a/../../evil", nullptr},
        {u"a/..", nullptr},
        {u"..\\evil", nullptr},
        {u"a\\..\\..\\evil", nullptr},
        {u"/etc/passwd", nullptr},
        {u"\\Windows\\evil.dll", nullptr},
        {u"C:/evil", nullptr},
        {u"c:evil", nullptr},
        {u"Z:\\evil", nullptr},
        // A drive letter that only shows once "./" is dropped, and a data stream of another file.
        {u"./R:.", nullptr},
        {u"./C:/evil", nullptr},
        {u"data/a.txt:stream", nullptr},
    };
    for (const Case& c : cases) {
        const ConfinedEntryPath path = ConfineEntryPath(QString::fromUtf16(c.stored));
        if (c.relative == nullptr) {
            EXPECT_FALSE(path.refusal.isEmpty()) << QString::fromUtf16(c.stored).toStdString();
            // A refusal must come without a usable path, so a caller that overlooks it has no name
            // to write to.
            EXPECT_TRUE(path.relative.isEmpty());
        } else {
            EXPECT_TRUE(path.refusal.isEmpty()) << QString::fromUtf16(c.stored).toStdString();
            EXPECT_EQ(path.relative, QString::fromUtf16(c.relative));
        }
    }
    // A NUL inside a name cannot go into the table, because fromUtf16 stops at the first
    // terminator. It is put together from QStrings, which carry their length.
    EXPECT_FALSE(ConfineEntryPath(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")).refusal.isEmpty());
}

// GoogleTest builds a new fixture object for each test, so archives and unpacked files do not
// carry over from one test to the next. The archive itself lies outside the sandbox and thus stays
// out of the trees compared.
class ArchiveExtractorTest : public testing::Test
{
protected:
    fs::path Archive() const { return temp_.Path() / "package.zip"; }
    // The folder unpacked into; the sandbox around it shows anything written outside.
    fs::path Target() const { return temp_.Path() / "sandbox" / "game"; }
    fs::path Sandbox() const { return temp_.Path() / "sandbox"; }

    // Creates the sandbox along with the target, so an untouched sandbox has the tree {"game"}.
    void SetUp() override { fs::create_directories(Target()); }

    testpaths::TempDir temp_;
};

TEST_F(ArchiveExtractorTest, UnpacksFoldersAndFilesOverwritingWithProgressToTheEnd)
{
    WriteBytes(Target() / "data" / "old.txt", "old contents");
    const QByteArray big(300000, 'x');
    WriteTestZip(Archive(), {
                                {.name = "data/", .kind = Kind::Folder, .mode = 0755},
                                {.name = "data/old.txt", .bytes = "new contents"},
                                {.name = "data\\maps\\1.map", .bytes = big},
                                {.name = "game.sh", .bytes = "#!/bin/sh\n", .mode = 0755},
                                {.name = "中文/说明.txt", .bytes = "你好"},
                                {.name = "empty.txt"},
                            });
    std::vector<int> percents;
    const ArchiveResult result =
        ExtractArchive(Q(Archive()), Q(Target()), {.progress = [&](int percent) { percents.push_back(percent); }});

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files,
              QStringList({QStringLiteral("data/old.txt"), QStringLiteral("data/maps/1.map"), QStringLiteral("game.sh"),
                           QStringLiteral("中文/说明.txt"), QStringLiteral("empty.txt")}));
    EXPECT_EQ(ReadAll(Target() / "data" / "old.txt"), "new contents");
    EXPECT_EQ(ReadAll(Target() / "data" / "maps" / "1.map"), big);
    EXPECT_EQ(ReadAll(Target() / "中文" / "说明.txt"), "你好");
    EXPECT_EQ(ReadAll(Target() / "empty.txt"), "");
    EXPECT_NE(fs::status(Target() / "game.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(Target() / "empty.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
    // The stored modification time, whatever the time zone of the machine.
    EXPECT_EQ(QFileInfo(Q(Target() / "data" / "old.txt")).lastModified().toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(Tree(Target()), (std::set<std::string>{"data", "data/old.txt", "data/maps", "data/maps/1.map", "game.sh",
                                                     "中文", "中文/说明.txt", "empty.txt"}));
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_GT(percents.size(), 2u);
}

TEST_F(ArchiveExtractorTest, HostileEntriesRefuseTheWholeArchiveAndWriteNothing)
{
    struct Case
    {
        TestZipEntry hostile;
        // A fragment of the error text, so that an entry refused for another reason than the
        // intended one fails the test.
        const char* why;
    };
    // The absolute name points into the sandbox, so if it were honoured, the stray file would show
    // up in the tree checked below.
    const Case cases[] = {
        {{.name = "../evil.txt", .bytes = "evil"}, "..\" component"},
        {{.name = "data/../../evil.txt", .bytes = "evil"}, "..\" component"},
        {{.name = "..\\evil.txt", .bytes = "evil"}, "..\" component"},
        {{.name = Q(fs::absolute(Sandbox() / "evil.txt")).toUtf8(), .bytes = "evil"}, "absolute path"},
        {{.name = "C:/evil.txt", .bytes = "evil"}, "drive letter"},
        {{.name = "c:evil.txt", .bytes = "evil"}, "drive letter"},
        {{.name = "link", .kind = Kind::SymbolicLink, .linkTarget = ".."}, "symbolic link"},
        {{.name = "dev", .kind = Kind::Device}, "device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostile.name.toStdString());
        // A harmless entry first: it must not be written either, since the archive is refused as a whole.
        WriteTestZip(Archive(), {{.name = "first.txt", .bytes = "first"}, c.hostile, {.name = "last.txt"}});
        // Created anew in each round, so the "refused: " line of an earlier case cannot satisfy
        // this one.
        LogCapture log;
        const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.status.isEmpty());
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.why))) << result.error.toStdString();
        EXPECT_TRUE(log.HasContaining("refused: ")) << "no log line";
        EXPECT_EQ(Tree(Sandbox()), std::set<std::string>{"game"});
        // Listing has to refuse the same archives, so that a caller who lists first does not get
        // names that unpacking would reject.
        EXPECT_FALSE(ListArchive(Q(Archive())).ok);
    }
}

TEST_F(ArchiveExtractorTest, AFolderLinkAlreadyInTheTargetDoesNotLeadOutside)
{
    // The entry name data/evil.txt is harmless in itself, and a check of names alone would accept
    // it. The way out is the link on disk, so the extractor has to look at what already stands in
    // the target.
    fs::create_directories(Sandbox() / "outside");
    fs::create_directory_symlink(Sandbox() / "outside", Target() / "data");
    WriteTestZip(Archive(), {{.name = "data/evil.txt", .bytes = "evil"}});

    const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(fs::is_empty(Sandbox() / "outside"));
}

TEST_F(ArchiveExtractorTest, CancelLeavesWholeFilesAndNoLeftovers)
{
    WriteBytes(Target() / "b.bin", "old b");
    // Two stored files of equal size put the border between them at about 50 percent. A cancel
    // above 50 therefore lands inside b.bin, after a.bin is finished.
    WriteTestZip(Archive(),
                 {{.name = "a.bin", .bytes = QByteArray(2'000'000, 'a')},
                  {.name = "b.bin", .bytes = QByteArray(2'000'000, 'b')}},
                 /*store=*/true);
    int percent = 0;
    // The two callbacks share percent: progress writes it, and cancelled answers from the value
    // last reported.
    const ArchiveResult result =
        ExtractArchive(Q(Archive()), Q(Target()),
                       {.progress = [&](int value) { percent = value; }, .cancelled = [&] { return percent > 50; }});

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    // Whatever was unpacked is whole; the file cut short keeps its old contents.
    EXPECT_EQ(Tree(Target()), (std::set<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(ReadAll(Target() / "a.bin"), QByteArray(2'000'000, 'a'));
    EXPECT_EQ(ReadAll(Target() / "b.bin"), "old b");
}

TEST_F(ArchiveExtractorTest, TheNextUnpackTakesOverWhatAKilledOneLeftBesideItsFiles)
{
    // A launcher killed in the middle of a file leaves it half written beside its target.
    WriteBytes(Target() / "data" / "map.bin", "old map");
    // The leftover has 17 bytes and the new contents have 7. Writing over it without truncating
    // would leave a tail of old text in map.bin, which the comparison below would show.
    WriteBytes(Target() / "data" / "map.bin.unpack", "half of the new m");
    WriteTestZip(Archive(), {{.name = "data/map.bin", .bytes = "new map"}});

    const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(ReadAll(Target() / "data" / "map.bin"), "new map");
    EXPECT_EQ(Tree(Target()), (std::set<std::string>{"data", "data/map.bin"}));
}

TEST_F(ArchiveExtractorTest, ABrokenArchiveFailsWithATextAndWritesNothing)
{
    // Begins with the signature of a ZIP local file header, so a check of the first four bytes
    // would not be enough to reject it.
    WriteBytes(Archive(), "PK\x03\x04 this is not really a zip archive");
    const ArchiveResult broken = ExtractArchive(Q(Archive()), Q(Target()));
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(broken.error.isEmpty());
    // The status names the archive by its file name alone, without the temporary folder in front.
    EXPECT_EQ(broken.status, QStringLiteral("解压缩失败：package.zip"));

    const ArchiveResult missing = ExtractArchive(Q(temp_.Path() / "missing.zip"), Q(Target()));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(ArchiveExtractorTest, NamesInTheAnsiCodePageOfWindowsArchivesAreRead)
{
    // "中文.txt" in GBK, stored without the UTF-8 flag as Chinese Windows tools do.
    WriteTestZip(Archive(), {{.name = QByteArray("\xD6\xD0\xCE\xC4.txt"), .bytes = "gbk"}});
    // Edits the archive in place, so it has to come after WriteTestZip and before the extraction.
    // Without the flag the reader must work out the encoding itself: the bytes D6 D0 CE C4 have to
    // become the two characters 中文.
    ClearUtf8Flags(Archive());
    const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files, QStringList{QStringLiteral("中文.txt")});
    EXPECT_EQ(ReadAll(Target() / "中文.txt"), "gbk");
}

TEST_F(ArchiveExtractorTest, EntriesOfEverySizeAroundTheReadBlocksAreListedAndUnpackedExactly)
{
    // Sizes around the small blocks that listing reads and the large ones that unpacking reads; pseudo-random
    // bytes, so that deflated entries stay about as large as stored ones.
    const qsizetype sizes[] = {0, 1, 4095, 4096, 4097, 70000, 1048575, 1048577, 3000000};
    std::vector<TestZipEntry> entries;
    QStringList names;
    // A fixed start value gives the same bytes on every run. The state carries on from one file to
    // the next, so the files do not begin alike.
    quint32 state = 12345;
    for (const qsizetype size : sizes) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, because the low bits of such a generator modulo 2^32 repeat
            // after short periods and would compress well.
            byte = static_cast<char>(state >> 24);
        }
        names.append(QStringLiteral("sizes/%1.bin").arg(size));
        entries.push_back({.name = names.back().toUtf8(), .bytes = bytes});
    }
    for (const bool store : {true, false}) {
        SCOPED_TRACE(store ? "stored" : "deflated");
        // Removes what the stored round unpacked, so those files cannot pass for the result of the
        // deflated round. The extractor therefore also has to create the target folder itself.
        fs::remove_all(Target());
        WriteTestZip(Archive(), entries, store);

        const ArchiveResult listed = ListArchive(Q(Archive()));
        ASSERT_TRUE(listed.ok) << listed.error.toStdString();
        EXPECT_EQ(listed.files, names);
        const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        for (const TestZipEntry& entry : entries) {
            EXPECT_EQ(ReadAll(Target() / entry.name.toStdString()), entry.bytes) << entry.name.toStdString();
        }
    }
}

TEST_F(ArchiveExtractorTest, AnArchiveCutShortFailsAndLeavesNoTornFile)
{
    // Stored entries make the offsets predictable: the data of a.bin ends shortly after 300000 and
    // that of b.bin shortly after 600000, so a cut at 450000 falls about halfway into b.bin.
    WriteTestZip(
        Archive(),
        {{.name = "a.bin", .bytes = QByteArray(300000, 'a')}, {.name = "b.bin", .bytes = QByteArray(300000, 'b')}},
        /*store=*/true);
    // Cut inside the data of b.bin: the directory at the end is gone too.
    fs::resize_file(Archive(), 450000);

    EXPECT_FALSE(ListArchive(Q(Archive())).ok);
    const ArchiveResult result = ExtractArchive(Q(Archive()), Q(Target()));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // Even a.bin, whose data is complete in the shortened archive, must not be written.
    EXPECT_TRUE(fs::is_empty(Target()));
}
