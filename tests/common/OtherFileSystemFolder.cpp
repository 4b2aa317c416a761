#include "common/OtherFileSystemFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

OtherFileSystemFolder::OtherFileSystemFolder()
{
    std::string pattern = "/dev/shm/launcher-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

OtherFileSystemFolder::~OtherFileSystemFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

bool OtherFileSystemFolder::ApartFrom(const std::filesystem::path& other) const
{
    struct stat mine
    {};
    struct stat theirs
    {};
    return !path_.empty() && stat(path_.c_str(), &mine) == 0 && stat(other.c_str(), &theirs) == 0 &&
           mine.st_dev != theirs.st_dev;
}
