#pragma once

#include <filesystem>

// A fresh folder on the tmpfs of /dev/shm, removed when the object goes: beside the test's temporary folder
// on the disk it stands for a game folder on another disk, where hard links fail and files are copied byte by
// byte.
class OtherFileSystemFolder
{
public:
    OtherFileSystemFolder();
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Whether the folder is there and on another file system than `other`.
    bool ApartFrom(const std::filesystem::path& other) const;

private:
    std::filesystem::path path_;
};
