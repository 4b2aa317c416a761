#include "support/FileChunks.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void ThrowUnreadable(const std::string& path, int error)
{
    std::string message = "cannot read the file \"" + path + "\"";
    if (error != 0) {
        message += ": ";
        message += std::strerror(error);
    }
    throw std::runtime_error(message);
}

} // namespace

void ForEachFileChunk(const std::string& path, std::size_t chunkSize,
                      const std::function<void(const char* data, std::size_t size)>& take)
{
    std::ifstream file;
    // Unbuffered: each chunk goes straight from the system into our buffer.
    file.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    // Opened for reading only; other readers and writers keep their access to the file meanwhile.
    file.open(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        ThrowUnreadable(path, errno);
    }
    std::vector<char> chunk(chunkSize);
    while (file) {
        errno = 0;
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = file.gcount();
        if (got > 0) {
            take(chunk.data(), static_cast<std::size_t>(got));
        }
    }
    // The end of the file sets eof and fail together; anything else is a read error.
    if (file.bad() || !file.eof()) {
        ThrowUnreadable(path, errno);
    }
}
