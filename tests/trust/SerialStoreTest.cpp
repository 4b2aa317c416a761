/*
 * Checks a store that remembers the highest serial seen for each address, in one file per title.
 * The usual pattern is that one store records and a second one, made with the same folder and
 * title, loads the file and must give the same answers. Load returns an empty string when there is
 * nothing to complain of and a message otherwise, while Record writes the file at once and throws
 * if it cannot.
 */
#include "trust/SerialStore.h"

#include "common/TestPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(SerialStore, KeepsTheHighestSerialOfEveryAddressAcrossStarts)
{
    testpaths::TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string mod = "https://operator.example/mod.json";
    const std::string list = "https://operator.example/srvlist.json";
    {
        // This store is gone before the next one loads, so what the second one knows can only come
        // from the file.
        SerialStore store(folder, "演示服");
        // No file exists yet, and that is not an error.
        EXPECT_EQ(store.Load(), "");
        EXPECT_FALSE(store.Highest(mod).has_value());
        store.Record(mod, 5);
        store.Record(list, 9);
        store.Record(mod, 7);
        store.Record(mod, 6); // serials never go down
        EXPECT_EQ(store.Highest(mod), 7);
    }
    SerialStore again(folder, "演示服");
    EXPECT_EQ(again.Load(), "");
    EXPECT_EQ(again.Highest(mod), 7);
    EXPECT_EQ(again.Highest(list), 9);
    // Addresses are compared whole: the same address with a query added is a different one.
    EXPECT_FALSE(again.Highest(mod + "?x").has_value());

    // Another title of the same player keeps serials of its own.
    SerialStore other(folder, "另一个服");
    other.Load();
    EXPECT_FALSE(other.Highest(mod).has_value());
    EXPECT_NE(other.Path(), again.Path());
}

TEST(SerialStore, TheFileIsPrivateAndStaysInTheFolderWhateverTheTitle)
{
    testpaths::TempDir dir;
    SerialStore store(dir.Path().string(), "../a/b\\c:演示");
    store.Record("https://operator.example/mod.json", 1);
    EXPECT_EQ(fs::path(store.Path()).parent_path(), dir.Path());
    // The slashes, the backslash and the colon each become an underscore. The leading dots may
    // stay, because without a separator they cannot lead out of the folder.
    EXPECT_EQ(fs::path(store.Path()).filename(), ".._a_b_c_演示.serials");
    struct stat info = {};
    ASSERT_EQ(stat(store.Path().c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Rewritten atomically, the file keeps its mode.
    store.Record("https://operator.example/mod.json", 2);
    ASSERT_EQ(stat(store.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SerialStore, AddressesWithAnyCharacterReadBackTheSame)
{
    testpaths::TempDir dir;
    // The second address below equals this one up to its line break. If the break were written
    // unescaped, this entry would read back as that shorter address and the two would be confused.
    const std::string odd = "http://h/a b%20c\nd\re\tf%";
    {
        SerialStore store(dir.Path().string(), "t");
        store.Record(odd, 3);
        store.Record("http://h/a b%20c", 4);
    }
    SerialStore again(dir.Path().string(), "t");
    EXPECT_EQ(again.Load(), "");
    EXPECT_EQ(again.Highest(odd), 3);
    EXPECT_EQ(again.Highest("http://h/a b%20c"), 4);
}

TEST(SerialStore, ADamagedFileKeepsWhatCanBeReadAndSaysSo)
{
    testpaths::TempDir dir;
    const std::string path = SerialStore::FilePath(dir.Path().string(), "t");
    // Five lines are unreadable: the word x, the negative number, the number too large to hold,
    // the 7 without an address and the bad escape %zz. The comment line is not counted, and the
    // last line, though valid, must not lower the 12 to 3.
    std::ofstream(path, std::ios::binary) << "# comment\n"
                                          << "12 https://a/mod.json\n"
                                          << "x https://b/mod.json\n"
                                          << "-4 https://c/mod.json\n"
                                          << "99999999999999999999999 https://d/mod.json\n"
                                          << "7\n"
                                          << "8 https://e/%zz\n"
                                          << "3 https://a/mod.json\n";
    SerialStore store(dir.Path().string(), "t");
    const std::string error = store.Load();
    EXPECT_NE(error.find("5 unreadable line(s)"), std::string::npos) << error;
    EXPECT_EQ(store.Highest("https://a/mod.json"), 12);
    for (const char* address : {"https://b/mod.json", "https://c/mod.json", "https://d/mod.json"}) {
        EXPECT_FALSE(store.Highest(address).has_value()) << address;
    }
}

TEST(SerialStore, AFileThatCannotBeWrittenFailsLoudlyButTheSerialCounts)
{
    testpaths::TempDir dir;
    SerialStore store((dir.Path() / "no such folder").string(), "t");
    EXPECT_EQ(store.Load(), "");
    // The folder does not exist, so writing fails, but the store keeps the serial in memory and
    // still answers with it afterwards.
    EXPECT_THROW(store.Record("https://a/mod.json", 5), std::runtime_error);
    EXPECT_EQ(store.Highest("https://a/mod.json"), 5);
}

} // namespace
