/*
 * Checks the description and version strings read from program files. One test compares them with
 * fixed values, for a peer program that has them, for this program and for a missing file. The
 * other runs two readers over the same set of files, the system's by path and our own over the
 * file's bytes, and wants equal answers for each file.
 */
#include "common/TestPaths.h"
#include "platform/FileVersion.h"
#include "platform/Folders.h"
#include "platform/PeVersionResource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The buffer gets the file's full size first and is then filled in one read. Binary mode matters
// on Windows, where text mode would alter line ends and stop at a Ctrl-Z byte.
std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

fs::path Peer()
{
    return testpaths::FromUtf8(platform::ExecutableFolder() + LAUNCHER_TEST_PEER);
}

TEST(FileVersionWin32, TheFirstTranslationsDescriptionAndVersion)
{
    const platform::FileVersionStrings strings = platform::ReadFileVersionStrings(testpaths::Utf8(Peer()));
    EXPECT_EQ(strings.description, "game Module 游戏");
    EXPECT_EQ(strings.version, "1.2.3.4");
    // The test program itself is expected to give empty strings, and so is a path that does not
    // exist.
    const platform::FileVersionStrings none = platform::ReadFileVersionStrings(platform::ExecutablePath());
    EXPECT_EQ(none.description, "");
    EXPECT_EQ(none.version, "");
    EXPECT_EQ(platform::ReadFileVersionStrings("C:\\no such folder\\Game.exe").description, "");
}

// Our own reader of version resources (which serves every system) and the system's, on the same files:
// our test programs, Wine's own, and a damaged copy.
TEST(FileVersionWin32, OurPeReaderAgreesWithTheSystem)
{
    testpaths::TempDir dir;
    std::vector<std::uint8_t> damaged = Bytes(Peer());
    // Keeps the first three quarters, so 1000 bytes become 750. The headers at the front survive
    // and can point to data past the new end.
    damaged.resize(damaged.size() * 3 / 4);
    const fs::path cut = dir.Path() / "cut.exe";
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));

    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const fs::path systemFolder(system);
    std::vector<fs::path> files = {
        Peer(),
        testpaths::FromUtf8(platform::ExecutablePath()),
        cut,
        systemFolder / "kernel32.dll",
        systemFolder / "user32.dll",
        systemFolder / "notepad.exe",
        systemFolder / "cmd.exe",
    };
    // The game client and version test programs of the other platform tests.
    for (const auto& entry : fs::directory_iterator(LAUNCHER_WINDOWS_PEERS)) {
        // The folder may hold other files; just the programs are compared.
        if (entry.path().extension() == ".exe") {
            files.push_back(entry.path());
        }
    }
    int withStrings = 0;
    for (const fs::path& file : files) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const platform::FileVersionStrings systems = platform::ReadFileVersionStrings(testpaths::Utf8(file));
        const auto ours = platform::ReadPeVersionStrings(Bytes(file));
        // When our reader gives no result, that counts as an empty string, so the system must have
        // found none either.
        EXPECT_EQ(ours ? ours->Find("FileDescription") : "", systems.description) << file;
        EXPECT_EQ(ours ? ours->Find("FileVersion") : "", systems.version) << file;
        // Counts the files where the system found a description, for the check after the loop.
        withStrings += systems.description.empty() ? 0 : 1;
    }
    // The comparison means something only when most files carry strings.
    EXPECT_GE(withStrings, 7);
}

} // namespace
