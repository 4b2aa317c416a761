/*
 * Checks the stored machine values, which are kept by key path and value name in
 * Vrenn/registry.ini under the config folder. Values are written and read back through the public
 * calls, and once the raw file is examined for its escaping. Reads have two kinds of empty answer:
 * an empty text for a value that is missing or of the wrong kind, and no value at all when the
 * store cannot be used.
 */
#include "common/PrivateUserFolders.h"
#include "common/TestPaths.h"
#include "platform/MachineValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using platform::MachineValueKind;

namespace {

class MachineValuesTest : public ::testing::Test
{
protected:
    std::string StoreText() const
    {
        // Reads the raw bytes; a store not yet written gives an empty text.
        std::ifstream file(folders_.ConfigHome() / "Vrenn" / "registry.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Must stand before folders_, which is built from its path.
    testpaths::TempDir temp_;
    PrivateUserFolders folders_{temp_.Path()};
};

const std::string kKey = "\\SOFTWARE\\REZudevo\\ExePath";

} // namespace

TEST_F(MachineValuesTest, TextsSurviveARoundTripOfAnyContent)
{
    EXPECT_EQ(platform::ReadMachineValue(kKey, "Path12", MachineValueKind::kText), std::string())
        << "a missing value reads as the empty text";
    // Each text would break a plain line of an ini file: non-ASCII letters, the signs "=", "[",
    // "]" and the backslash, line breaks, and spaces at the ends.
    const std::string texts[] = {"/home/玩家/Aldra Game/", "a=b[c]\\d", "line\nbreak\r\tend", " spaced "};
    for (const std::string& text : texts) {
        // The name stays the same, so each round also checks that a value is overwritten.
        ASSERT_TRUE(platform::WriteMachineValue(kKey, "Path12", MachineValueKind::kText, text));
        EXPECT_EQ(platform::ReadMachineValue(kKey, "Path12", MachineValueKind::kText), text);
    }
    // Key paths and value names ignore letter case, as the registry does; other values stay.
    ASSERT_TRUE(platform::WriteMachineValue(kKey, "Path3", MachineValueKind::kText, "/games/three/"));
    EXPECT_EQ(platform::ReadMachineValue("\\software\\rezudevo\\exepath", "PATH3", MachineValueKind::kText),
              "/games/three/");
    // The last text of the loop, untouched by the write to Path3.
    EXPECT_EQ(platform::ReadMachineValue(kKey, "Path12", MachineValueKind::kText), " spaced ");
    // Backslashes in the section name are stored as \x5C, and the letter case of the writer is
    // kept although lookups ignore it.
    EXPECT_NE(StoreText().find("[\\x5CSOFTWARE\\x5CREZudevo\\x5CExePath]"), std::string::npos) << StoreText();
}

TEST_F(MachineValuesTest, IntegersAreDecimalTexts)
{
    EXPECT_TRUE(platform::WriteMachineValue(kKey, "Count", MachineValueKind::kInteger, "-42"));
    EXPECT_EQ(platform::ReadMachineValue(kKey, "Count", MachineValueKind::kInteger), "-42");
    EXPECT_FALSE(platform::WriteMachineValue(kKey, "Count", MachineValueKind::kInteger, "12a"));
    // All digits, but far beyond 32 bits, so it is refused like "12a". The next read shows that
    // refused writes leave -42 in place.
    EXPECT_FALSE(platform::WriteMachineValue(kKey, "Count", MachineValueKind::kInteger, "99999999999"));
    EXPECT_EQ(platform::ReadMachineValue(kKey, "Count", MachineValueKind::kInteger), "-42");
    EXPECT_TRUE(platform::WriteMachineValue(kKey, "Name", MachineValueKind::kText, "not a number"));
    // A text that is no number reads as empty when asked for as an integer, not as an error.
    EXPECT_EQ(platform::ReadMachineValue(kKey, "Name", MachineValueKind::kInteger), "");
}

TEST_F(MachineValuesTest, AStoreThatCannotBeMadeRefusesBoth)
{
    // The config folder is a file: nothing can be kept there.
    std::ofstream(temp_.Path() / "blocked") << "x";
    ScopedEnvironment config("XDG_CONFIG_HOME", (temp_.Path() / "blocked").c_str());
    // No value at all, unlike the empty text of a value that is merely missing.
    EXPECT_FALSE(platform::ReadMachineValue(kKey, "Path1", MachineValueKind::kText).has_value());
    EXPECT_FALSE(platform::WriteMachineValue(kKey, "Path1", MachineValueKind::kText, "/x/"));
}
