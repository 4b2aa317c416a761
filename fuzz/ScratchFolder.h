#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A folder of this fuzz run's own for targets that read and write real files, removed when the run ends.
// It lies on a memory file system where there is one: flushing to a disk would bound the run.
inline const std::filesystem::path& FuzzScratchFolder(const std::string& name)
{
    // Never destroyed: the removal at exit still needs it.
    static const auto* folder = [&name] {
        const std::filesystem::path memory = "/dev/shm";
        const auto base = std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        auto* made = new std::filesystem::path(base / (name + "-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzScratchFolder({}), ignored);
        });
        return made;
    }();
    return *folder;
}
