/*
 * Writes ZIP archives through libarchive and then edits single header bytes in the finished file
 * for states that the writer does not produce. WriteTestZip closes the archive before it calls
 * MarkAsDevice, because the central directory searched there is written at close. MarkAsDevice and
 * ClearUtf8Flags both find headers by signature in a copy of the file read beforehand and
 * overwrite bytes in place, so no offset or length in the archive changes.
 */
#include "update/TestZip.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct WriterFree
{
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree
{
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

void Check(archive* writer, int status, const char* what)
{
    // libarchive's codes fall as they get worse: ARCHIVE_WARN (-20) still passes, while
    // ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30) throw.
    if (status < ARCHIVE_WARN) {
        throw std::runtime_error(std::string(what) + ": " + archive_error_string(writer));
    }
}

unsigned FileType(TestZipEntry::Kind kind)
{
    switch (kind) {
    case TestZipEntry::Kind::Folder:
        return AE_IFDIR;
    case TestZipEntry::Kind::SymbolicLink:
        return AE_IFLNK;
    // Device lands here as well: it is written as a regular file with data, and its mode is
    // changed once the archive is closed.
    default:
        return AE_IFREG;
    }
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The ZIP writer refuses devices, but a ZIP file can claim one: the Unix mode in the upper half of a
// central directory entry's external attributes says what the entry is.
void MarkAsDevice(const std::filesystem::path& path, const QByteArray& name)
{
    const std::string bytes = ReadFileBytes(path);
    // Opening for reading and writing keeps the contents; std::ios::out alone would truncate the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string header = std::string("PK\x01\x02", 4);
    for (size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 1)) {
        const size_t nameLength = static_cast<unsigned char>(bytes[at + 28]) |
                                  (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 29])) << 8);
        // The fixed part of a central directory entry is 46 bytes long and the name follows it.
        // The first entry with this name is the one changed.
        if (bytes.compare(at + 46, nameLength, name.toStdString()) == 0) {
            const unsigned mode = 0020000 | 0644; // S_IFCHR
            // The external attributes start at offset 38, so their upper half is at 40. The mode
            // 0020644 is 0x21A4 and goes in low byte first, as A4 21.
            file.seekp(static_cast<std::streamoff>(at + 40));
            file.put(static_cast<char>(mode & 0xFF));
            file.put(static_cast<char>(mode >> 8));
            return;
        }
    }
    throw std::runtime_error("no central directory entry for " + name.toStdString());
}

} // namespace

void WriteTestZip(const std::filesystem::path& path, const std::vector<TestZipEntry>& entries, bool store)
{
    std::unique_ptr<archive, WriterFree> writer(archive_write_new());
    archive* w = writer.get();
    Check(w, archive_write_set_format_zip(w), "zip format");
    if (store) {
        Check(w, archive_write_zip_set_compression_store(w), "store");
    }
    Check(w, archive_write_open_filename(w, path.c_str()), "open");
    for (const TestZipEntry& item : entries) {
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry* e = entry.get();
        archive_entry_copy_pathname(e, item.name.constData());
        archive_entry_set_filetype(e, FileType(item.kind));
        archive_entry_set_perm(e, static_cast<mode_t>(item.mode));
        archive_entry_set_mtime(e, 1700000000, 0);
        if (item.kind == TestZipEntry::Kind::SymbolicLink) {
            archive_entry_copy_symlink(e, item.linkTarget.constData());
        }
        const bool hasData = item.kind == TestZipEntry::Kind::File || item.kind == TestZipEntry::Kind::Device;
        archive_entry_set_size(e, hasData ? item.bytes.size() : 0);
        Check(w, archive_write_header(w, e), "header");
        if (hasData && !item.bytes.isEmpty()) {
            if (archive_write_data(w, item.bytes.constData(), static_cast<size_t>(item.bytes.size())) !=
                item.bytes.size()) {
                throw std::runtime_error(std::string("data: ") + archive_error_string(w));
            }
        }
    }
    // Closed explicitly so that an error while finishing the archive is reported; the deleter
    // drops its status.
    Check(w, archive_write_close(w), "close");
    writer.reset();
    for (const TestZipEntry& item : entries) {
        if (item.kind == TestZipEntry::Kind::Device) {
            MarkAsDevice(path, item.name);
        }
    }
}

void ClearUtf8Flags(const std::filesystem::path& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Local headers keep the flags at offset 6, central directory entries at offset 8; bit 11 is in the
    // second byte.
    for (const auto& [signature, flagsAt] :
         {std::pair{std::string("PK\x03\x04", 4), 7}, {std::string("PK\x01\x02", 4), 9}}) {
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            file.seekp(static_cast<std::streamoff>(at + flagsAt));
            // The flags are little-endian, so bit 11 is 0x08 of the high byte, and the other bits
            // stay: 0x0A becomes 0x02.
            file.put(static_cast<char>(bytes[at + flagsAt] & ~0x08));
        }
    }
}
