/*
 * Reads a program file's description and version without running it. The file is mapped into
 * memory, and its content, not its name, picks the source: the launcher note for ELF, the PE
 * version resource otherwise. Strings for which no note or resource is found keep their defaults.
 */
#include "platform/ExecutableNote.h"
#include "platform/FileVersion.h"
#include "platform/PeVersionResource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

// The file's bytes, mapped for reading (not copied: game programs are large).
class MappedFile
{
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat info = {};
        // mmap rejects a length of zero, so an empty file is left unmapped, like one that cannot
        // be opened; Bytes() is then an empty span.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* address = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (address != MAP_FAILED) {
                data_ = static_cast<const std::uint8_t*>(address);
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
        // The mapping outlives the descriptor.
        close(fd);
    }
    ~MappedFile()
    {
        if (data_ != nullptr) {
            munmap(const_cast<std::uint8_t*>(data_), size_);
        }
    }
    // A copy would unmap the same address twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

std::string VersionText(const std::array<std::uint16_t, 4>& parts)
{
    // The longest text, "65535.65535.65535.65535", takes 23 characters and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

} // namespace

FileVersionStrings ReadFileVersionStrings(const std::string& path)
{
    // Must outlive the parsing below, which reads straight from the mapping.
    const MappedFile file(path);
    FileVersionStrings strings;
    if (LooksLikeElf(file.Bytes())) {
        if (const auto note = FindLauncherNote(file.Bytes())) {
            strings.description = note->description;
            strings.version = VersionText(note->version);
        }
    } else if (const auto resource = ReadPeVersionStrings(file.Bytes())) {
        strings.description = resource->Find("FileDescription");
        strings.version = resource->Find("FileVersion");
    }
    return strings;
}

} // namespace platform
