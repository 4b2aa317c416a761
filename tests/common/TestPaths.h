#pragma once

#include <filesystem>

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
