#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// Where the test data and the built programs are.
namespace testpaths {

inline std::filesystem::path TestsDir()
{
    return LAUNCHER_TESTS_DIR;
}
inline std::filesystem::path SourceDir()
{
    return LAUNCHER_SOURCE_DIR;
}
inline std::filesystem::path BinaryDir()
{
    return LAUNCHER_BINARY_DIR;
}

// Paths as the platform layer takes and gives them: UTF-8 text, on Windows too (where path::string() would
// use the ANSI code page).
inline std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
inline std::filesystem::path FromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The whole file as bytes; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);
// Writes the bytes as the whole file (its folder must exist).
void WriteAll(const std::filesystem::path& path, std::string_view bytes);
inline void WriteAll(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    WriteAll(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A fresh empty folder under the system temporary folder, removed when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testpaths
