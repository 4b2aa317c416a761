#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <vector>

// ZIP archives for the tests, written with libarchive's writer, which stores names as they are given:
// hostile ones included.
struct TestZipEntry
{
    enum class Kind
    {
        File,
        Folder,
        SymbolicLink,
        // A file whose stored mode says character device.
        Device,
    };
    // The stored name, bytes as they are (UTF-8 unless a test wants otherwise).
    QByteArray name;
    QByteArray bytes;
    Kind kind = Kind::File;
    // Where a link points.
    QByteArray linkTarget;
    // Permission bits.
    int mode = 0644;
};

// Writes the archive; `store` leaves the data uncompressed. Throws std::runtime_error on failure.
void WriteTestZip(const std::filesystem::path& path, const std::vector<TestZipEntry>& entries, bool store = false);

// Clears the flag that says "names are UTF-8" in every header, as in archives made by older Windows tools
// whose names are in the ANSI code page.
void ClearUtf8Flags(const std::filesystem::path& path);
