#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Random access to the bytes of a file or a buffer, so that data at the end of a large executable can be
// read without loading it whole. Every read states its length and fails rather than come back short.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly out.size() bytes from `offset`; false when they are not all there or cannot be read.
    virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

    bool Contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= Size() && length <= Size() - offset;
    }
};

class MemoryByteSource : public ByteSource
{
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

class FileByteSource : public ByteSource
{
public:
    // Opens the file for reading (other processes may go on reading and writing it); nothing and an
    // error text when it cannot be opened.
    static std::unique_ptr<FileByteSource> Open(const std::string& path, std::string& error);

    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    FileByteSource(std::ifstream stream, std::uint64_t size) : stream_(std::move(stream)), size_(size) {}

    mutable std::ifstream stream_;
    std::uint64_t size_;
};

// Reads a whole file; throws std::runtime_error naming the file when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
