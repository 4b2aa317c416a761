// Unpacking a ZIP of many files into a folder: ExtractArchive against `bsdtar -xf` of the same archive in
// one run. The archive is written once into a temporary folder (TMPDIR) with libarchive's writer.
//
//   archive_unpack_bench [files] [KiB per file] [runs] [deflate]
//       (default 10000 files of 100 KiB, about 1 GB, stored; 3 runs; the best run of each counts)

#include "AlternatingRuns.h"
#include "BestTimes.h"
#include "CpuSeconds.h"
#include "update/ArchiveExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Does not return, so a caller can go straight on after a check and no half-finished run reaches
// the result table.
[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "archive_unpack_bench: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

// Files in 100 folders; pseudo-random bytes, so that deflate cannot shrink them much.
void WriteArchive(const QString& path, int files, qint64 fileBytes, bool deflate)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The ZIP writer picks its own compression unless told otherwise, so the stored case has to be
    // asked for and deflate is left to the default.
    if (!deflate) {
        archive_write_zip_set_compression_store(writer);
    }
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        Fail(QStringLiteral("cannot write ") + path);
    }
    // The buffer is counted in 8-byte words, rounded up by one: 100 KiB is 102400 / 8 + 1 = 12801
    // words, so there are at least fileBytes bytes to write.
    std::vector<std::uint64_t> data(static_cast<size_t>(fileBytes / 8 + 1));
    // The start value must not be zero, because the shifts and XORs below would then yield zeros
    // for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < files; ++i) {
        // The state runs on from one file to the next, so files differ in content although they
        // share one buffer.
        for (auto& word : data) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        archive_entry* entry = archive_entry_new();
        // The remainder picks the folder and the full number keeps the name unique: file 1234
        // becomes data34/file1234.bin.
        const QByteArray name = QStringLiteral("data%1/file%2.bin").arg(i % 100).arg(i).toUtf8();
        archive_entry_copy_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size belongs to the header, so it is set before the header is written, and it must
        // match the byte count given to archive_write_data.
        archive_entry_set_size(entry, fileBytes);
        archive_write_header(writer, entry);
        archive_write_data(writer, data.data(), static_cast<size_t>(fileBytes));
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, without which the archive is incomplete for the
    // readers that follow.
    archive_write_close(writer);
    archive_write_free(writer);
}

BestTimes Ours(const QString& archivePath, const QString& folder)
{
    const double cpu = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    const ArchiveResult result = ExtractArchive(archivePath, folder);
    // Braced values are evaluated from left to right, so the wall clock is read before the CPU
    // time. Both are taken before the result is checked, which keeps that check out of the
    // figures.
    const BestTimes times{static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    if (!result.ok) {
        Fail(QStringLiteral("ExtractArchive failed: ") + result.error);
    }
    return times;
}

BestTimes Bsdtar(const QString& archivePath, const QString& folder)
{
    // bsdtar's -C needs an existing folder. It is made before the clock starts, so it does not
    // count against bsdtar.
    QDir().mkpath(folder);
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archivePath, QStringLiteral("-C"), folder});
    // Waits without a time limit. A program that could not be started also ends up here, since
    // waitForFinished then returns false.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        Fail(QStringLiteral("bsdtar failed (is libarchive-tools installed?)"));
    }
    // RUSAGE_CHILDREN counts a child once it has been waited for, so this reading has to follow
    // waitForFinished. The wall time includes starting the process.
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, here and for the two numbers below.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    // The long long factor makes the product 64-bit, so a large KiB count does not overflow int.
    const qint64 fileBytes = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 100) * 1024LL;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool deflate = argc > 4 && std::strcmp(argv[4], "deflate") == 0;

    QTemporaryDir temp;
    const QString archivePath = temp.filePath(QStringLiteral("package.zip"));
    std::printf("writing %d files of %lld KiB (%s) to %s\n", files, fileBytes / 1024, deflate ? "deflate" : "stored",
                archivePath.toLocal8Bit().constData());
    WriteArchive(archivePath, files, fileBytes, deflate);

    BestTimes ours;
    BestTimes bsdtar;
    // Both callbacks get the folder to unpack into and return the times of one run; the helper
    // empties the folders between runs. Wall and CPU minima are kept separately, so they may come
    // from different runs.
    AlternateIntoFreshFolders(
        runs, temp.filePath(QStringLiteral("bsdtar")), [&](const QString& to) { return Bsdtar(archivePath, to); },
        bsdtar, temp.filePath(QStringLiteral("ours")), [&](const QString& to) { return Ours(archivePath, to); }, ours);
    // With the defaults this is 10000 * 102400 / 1048576, about 977 MiB.
    const double mib = static_cast<double>(files) * static_cast<double>(fileBytes) / (1024.0 * 1024.0);
    std::printf("%d files, %.0f MiB, into a fresh folder, best of %d runs\n", files, mib, runs);
    std::printf("  %-20s %8s %8s %8s\n", "", "wall s", "cpu s", "MiB/s");
    std::printf("  %-20s %8.2f %8.2f %8.0f\n", "bsdtar -xf", bsdtar.wall, bsdtar.cpu, mib / bsdtar.wall);
    // The last two figures are ours divided by bsdtar's, so a value below 1 means ExtractArchive
    // took less.
    std::printf("  %-20s %8.2f %8.2f %8.0f   %.2f wall, %.2f cpu\n", "ExtractArchive", ours.wall, ours.cpu,
                mib / ours.wall, ours.wall / bsdtar.wall, ours.cpu / bsdtar.cpu);
    return 0;
}
