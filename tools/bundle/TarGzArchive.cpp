/*
 * Packs a folder into a gzip-compressed tar file with libarchive. WriteTarGz opens the archive
 * under a temporary name, hands the folder and then its contents in sorted order to AddEntry,
 * closes the archive and renames it into place. AddEntry writes a header and, for a regular file,
 * the data after it. Check turns a failed libarchive call into a BundleError with the library's
 * own reason.
 */
#include "bundle/TarGzArchive.h"

#include "bundle/BundleError.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ArchiveCloser
{
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryFree
{
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// ARCHIVE_OK is zero and libarchive's warnings are negative, so a warning stops the run just as an
// error does.
void Check(archive* handle, int result, const std::string& what)
{
    if (result < ARCHIVE_OK) {
        const char* reason = archive_error_string(handle);
        throw BundleError(what + ": " + (reason != nullptr ? reason : "unknown archive error"));
    }
}

void AddEntry(archive* handle, const fs::path& file, const std::string& name)
{
    // Does not follow links, so a symbolic link is refused below instead of being packed as its
    // target.
    const fs::file_status status = fs::symlink_status(file);
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_perm(entry.get(), static_cast<unsigned>(status.permissions()) & 07777);
    const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(file));
    archive_entry_set_mtime(entry.get(),
                            std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count(), 0);
    if (fs::is_directory(status)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        Check(handle, archive_write_header(handle, entry.get()), "cannot write " + name);
        return;
    }
    if (!fs::is_regular_file(status)) {
        throw BundleError(file.string() + " is neither a file nor a folder");
    }
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    // The size is part of the tar header, so it has to be set before the header is written.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(fs::file_size(file)));
    Check(handle, archive_write_header(handle, entry.get()), "cannot write " + name);
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        throw BundleError("cannot read " + file.string());
    }
    std::vector<char> buffer(1 << 20);
    while (input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = input.gcount();
        // A short write returns a count that Check would accept, so the fatal code is passed to
        // make it throw.
        if (got > 0 && archive_write_data(handle, buffer.data(), static_cast<size_t>(got)) != got) {
            Check(handle, ARCHIVE_FATAL, "cannot write " + name);
        }
    }
    // The loop ends at the end of the file or on a read error, and this flag tells the two apart.
    if (!input.eof()) {
        throw BundleError("cannot read " + file.string());
    }
}

} // namespace

void WriteTarGz(const fs::path& folder, const fs::path& archivePath)
{
    const fs::path part = archivePath.string() + ".part";
    std::unique_ptr<archive, ArchiveCloser> handle(archive_write_new());
    Check(handle.get(), archive_write_set_format_pax_restricted(handle.get()), "cannot make a tar archive");
    Check(handle.get(), archive_write_add_filter_gzip(handle.get()), "cannot make a gzip archive");
    Check(handle.get(), archive_write_open_filename(handle.get(), part.c_str()), "cannot create " + part.string());

    // Folders before their contents, in a fixed order, so that two runs give the same archive listing.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    const std::string top = folder.filename().string();
    try {
        AddEntry(handle.get(), folder, top + "/");
        for (const fs::path& entry : entries) {
            const std::string name = top + "/" + fs::relative(entry, folder).generic_string();
            AddEntry(handle.get(), entry, fs::is_directory(entry) ? name + "/" : name);
        }
        // Closed explicitly so that errors in writing the last data are seen; the deleter drops
        // the result of archive_write_free.
        Check(handle.get(), archive_write_close(handle.get()), "cannot finish " + part.string());
    } catch (...) {
        // Frees the handle first, so that the partial file is closed before it is removed.
        handle.reset();
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
    handle.reset();
    fs::rename(part, archivePath);
}
