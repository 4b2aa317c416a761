/*
 * Implements bounded reads at arbitrary offsets over a memory buffer and an open file, and the
 * reading of a whole file in chunks. Both ReadAt versions ask Contains first, so a request running
 * past the known size is refused before the output is touched.
 */
#include "support/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (!Contains(offset, out.size())) {
        return false;
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The size is measured once, here, and bounds all later reads: growth of the file goes unseen,
    // while a shrunken file shows up as a short read in ReadAt.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (!stream || size < 0) {
        error = "cannot find the size of " + path;
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<FileByteSource>(new FileByteSource(std::move(stream), static_cast<std::uint64_t>(size)));
}

bool FileByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (!Contains(offset, out.size())) {
        return false;
    }
    // An earlier read that hit the end leaves error flags set, and with them the next read would
    // fail. Although the method is const it moves the one shared stream position, so calls on the
    // same object must not overlap.
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return stream_.gcount() == static_cast<std::streamsize>(out.size());
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last, partly filled chunk makes read() fail but still has a count: 70000 bytes arrive as
    // 65536 and then 4464.
    while (stream.read(buffer, sizeof(buffer)) || stream.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
    }
    if (stream.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}
