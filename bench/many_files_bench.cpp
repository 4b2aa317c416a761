// Many small files and a few large ones as one critical run behind a link with latency, against
// `aria2c -j N -i list` of the same files with the same N, in one run. nginx on loopback serves the files
// from a temporary folder (TMPDIR) behind the link peer (tests/peers/LinkProxy: 25 ms each way, 100 Mbit/s
// unless told otherwise); each run downloads into a fresh folder beside it.
//
//   many_files_bench [runs (5)] [parallel (4)] [small files (3000)] [large files (10)] [delay ms (25)]
//                    [Mbit/s (100)]
//
// Ours and aria2c run alternately, and the medians count. Then: ours one file at a time (ParallelDownloads
// 1, as the runs fetched before), the large files alone against the link's rate, and what the flush of
// every installed file to the disk costs, which aria2c does not do. Both check each file's MD5.

#include "common/NginxServer.h"
#include "directory/ServerInfo.h"
#include "peers/LinkProxy.h"
#include "platform/AtomicFile.h"
#include "update/UpdateManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Does not return, so a failed step ends the benchmark with status 1 instead of adding a
// misleading time to the medians.
[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "many_files_bench: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

// One file as nginx serves it. WriteFiles sets name and size first and fills in md5, as lower-case
// hexadecimal, once the content exists; both downloaders are given that same digest.
struct ServedFile
{
    QString name;
    qint64 size = 0;
    QByteArray md5;
};

double Seconds(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Takes a copy, so sorting leaves the caller's run order alone. It needs at least one value, which
// main ensures by raising the run count to 1. For an even count it averages the middle two: 2, 3,
// 5, 9 gives 4.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

qint64 TotalBytes(const std::vector<ServedFile>& files)
{
    qint64 total = 0;
    for (const ServedFile& file : files) {
        total += file.size;
    }
    return total;
}

// The small files in random sizes, the large ones spread evenly among them, as an operator's list would.
std::vector<ServedFile> WriteFiles(const std::filesystem::path& root, int small, int large)
{
    // The list is planned first and the contents are written afterwards, so the order here is the
    // order in which both sides are given the files. The folder "files" under root must already
    // exist.
    std::vector<ServedFile> files;
    // A fixed seed gives the same sizes on each start with the same standard library, so results
    // can be compared between runs of the program.
    std::mt19937 generator(2027);
    std::uniform_int_distribution<qint64> sizes(4 * 1024, 64 * 1024);
    // The distance between large files, counted in small ones. With 3000 small and 10 large it is
    // 300, and the large ones go in before small files 150, 450 and so on up to 2850. The test for
    // zero avoids a division by zero.
    const int every = large > 0 ? std::max(1, small / large) : small + 1;
    int largeWritten = 0;
    for (int i = 0; i < small; ++i) {
        if (largeWritten < large && i % every == every / 2) {
            files.push_back({QStringLiteral("L%1.dat").arg(largeWritten++, 2, 10, QLatin1Char('0')), 8 << 20, {}});
        }
        files.push_back({QStringLiteral("s%1.dat").arg(i, 4, 10, QLatin1Char('0')), sizes(generator), {}});
    }
    // Places the large files that found no slot above: with 5 small and 10 large, the distance is
    // 1, five are interleaved and five are added here.
    while (largeWritten < large) {
        files.push_back({QStringLiteral("L%1.dat").arg(largeWritten++, 2, 10, QLatin1Char('0')), 8 << 20, {}});
    }
    std::uint64_t seed = 1;
    for (ServedFile& file : files) {
        QByteArray bytes(file.size, Qt::Uninitialized);
        // Each file gets its own start value, so contents differ. The constant is odd and the seed
        // is not zero, so the product is not zero modulo 2^64 and the generator cannot get stuck
        // at zero.
        std::uint64_t state = 0x9E3779B97F4A7C15ull * ++seed;
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Keeps the lowest byte of each 64-bit step.
            bytes[at] = static_cast<char>(state);
        }
        QFile out(QString::fromStdString((root / "files" / file.name.toStdString()).string()));
        // A short write counts as a failure too, since the digest below is taken from the bytes in
        // memory and not from the file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            Fail(QStringLiteral("cannot write ") + out.fileName());
        }
        file.md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    }
    return files;
}

void ExpectEveryFile(const QString& folder, const std::vector<ServedFile>& files, const char* who)
{
    for (const ServedFile& file : files) {
        // Compares sizes alone and leaves content to the MD5 given to each downloader. A missing
        // file has size 0 here and is caught as well, because the smallest served file has 4096
        // bytes.
        if (QFileInfo(folder + u'/' + file.name).size() != file.size) {
            Fail(QStringLiteral("%1 left %2 wrong").arg(QLatin1StringView(who), file.name));
        }
    }
}

void FreshFolder(const QString& folder)
{
    // Clears out what an earlier run left, so that each download starts with nothing in place.
    // Callers do this before starting their clock.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        Fail(QStringLiteral("cannot create ") + folder);
    }
}

// One critical run of the update manager over the files, into a fresh folder.
double Ours(const QString& baseUrl, const std::vector<ServedFile>& files, int parallel, const QString& folder)
{
    FreshFolder(folder);
    TServerInfo info;
    // The cast is lossless for the values main passes: the clamped count, or 1.
    info.ParallelDownloads = static_cast<std::uint8_t>(parallel);
    for (const ServedFile& file : files) {
        TUpdateItem& item = *info.UpdateItems.Add();
        item.Url = baseUrl + QStringLiteral("/files/") + file.name;
        item.FileName = file.name;
        item.Code = QString::fromLatin1(file.md5);
        // The type must match the one given to Run below, as that call is what selects these
        // entries.
        item.DownType = TutDownType::dtSystem;
    }
    TUpdateManager manager(info);
    manager.BaseDir = folder;
    manager.Limits.transferTimeout = 60s;
    int failures = 0;
    // Failures are recognised by the start of the status text, so this prefix has to stay the same
    // as the one the manager reports. If the two drift apart, the size check after the run is what
    // remains to notice a failed entry.
    manager.OnStatus = [&failures](const TUpdateItem&, const QString& text) {
        failures += text.startsWith(QStringLiteral("更新失败")) ? 1 : 0;
    };
    QElapsedTimer clock;
    clock.start();
    // The clock covers this call alone; building the list before it and checking the files after
    // it are not counted.
    manager.Run(TutDownType::dtSystem);
    const double wall = Seconds(clock);
    if (failures > 0) {
        Fail(QStringLiteral("%1 of our entries failed").arg(failures));
    }
    ExpectEveryFile(folder, files, "our run");
    return wall;
}

// aria2c over an input list of the same files with their MD5s, into a fresh folder.
double Aria2c(const QString& baseUrl, const std::vector<ServedFile>& files, int parallel, const QString& folder,
              const QString& listPath)
{
    FreshFolder(folder);
    QFile list(listPath);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(QStringLiteral("cannot write ") + listPath);
    }
    for (const ServedFile& file : files) {
        // In aria2c's input format a line with the address is followed by indented option lines
        // that apply to it. The leading spaces are therefore needed, and "out" is relative to the
        // folder given with -d.
        list.write((baseUrl + QStringLiteral("/files/") + file.name).toUtf8() + "\n  out=" + file.name.toUtf8() +
                   "\n  checksum=md5=" + file.md5 + "\n");
    }
    // Closing writes out what QFile still buffers, so aria2c finds the complete list.
    list.close();
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("aria2c"), {QStringLiteral("-q"), QStringLiteral("-j"), QString::number(parallel),
                                             QStringLiteral("-i"), listPath, QStringLiteral("-d"), folder});
    // The limit is one hour in milliseconds. A failed start, a crash and a non-zero exit code each
    // end the benchmark.
    if (!process.waitForFinished(3600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Fail(QStringLiteral("aria2c failed (is it installed? scripts/deps.sh bench): ") +
             QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput()));
    }
    // Includes aria2c's own start and its checksum work, as the time of our run includes the
    // manager's.
    const double wall = Seconds(clock);
    ExpectEveryFile(folder, files, "aria2c");
    return wall;
}

// Copies every installed file as the install does (beside its target, then renamed over it), with and
// without the flush to the disk: the difference is what the flush costs, one file after another.
std::pair<double, double> CopySeconds(const QString& from, const std::vector<ServedFile>& files, const QString& to)
{
    double seconds[2] = {0, 0};
    // The pass without the flush goes first and its time lands in seconds[0]; the flushed pass
    // goes to seconds[1]. The returned pair keeps that order.
    for (const bool flush : {false, true}) {
        FreshFolder(to);
        QElapsedTimer clock;
        clock.start();
        for (const ServedFile& file : files) {
            QFile input(from + u'/' + file.name);
            // The temporary name is in the target's own folder, so the rename stays within one
            // file system and only has to replace a name.
            QFile output(to + u'/' + file.name + QStringLiteral(".install"));
            if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly)) {
                Fail(QStringLiteral("cannot copy ") + file.name);
            }
            output.write(input.readAll());
            // Hands QFile's buffer to the operating system. FlushToDisk works on the file handle
            // and knows nothing of that buffer, so this must come before it.
            output.flush();
            if (flush && !platform::FlushToDisk(output.handle())) {
                Fail(QStringLiteral("cannot flush ") + output.fileName());
            }
            // The handle is needed until the flush is done, and the content must be complete
            // before the rename gives the file its final name.
            output.close();
            platform::RenameOver(output.fileName().toStdString(), (to + u'/' + file.name).toStdString());
        }
        seconds[flush ? 1 : 0] = Seconds(clock);
    }
    QDir(to).removeRecursively();
    return {seconds[0], seconds[1]};
}

int Argument(int argc, char** argv, int index, int fallback)
{
    // Negative numbers and text that is not a number become 0. Where 0 makes no sense, main raises
    // the result itself; for the file counts and the delay it is accepted.
    return argc > index ? std::max(0, std::atoi(argv[index])) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, Argument(argc, argv, 1, 5));
    const int parallel = std::clamp(Argument(argc, argv, 2, 4), kMinParallelDownloads, kMaxParallelDownloads);
    const int small = Argument(argc, argv, 3, 3000);
    const int large = Argument(argc, argv, 4, 10);
    const int delayMs = Argument(argc, argv, 5, 25);
    const int mbit = std::max(1, Argument(argc, argv, 6, 100));

    NginxServer nginx;
    std::filesystem::create_directories(nginx.Root() / "files");
    std::printf("writing %d files of 4-64 KiB and %d of 8 MiB to %s\n", small, large, nginx.Root().string().c_str());
    const std::vector<ServedFile> files = WriteFiles(nginx.Root(), small, large);
    std::vector<ServedFile> largeFiles;
    // The names WriteFiles hands out tell the two kinds apart: "L" for large, "s" for small.
    std::copy_if(files.begin(), files.end(), std::back_inserter(largeFiles),
                 [](const ServedFile& file) { return file.name.startsWith(u'L'); });
    const LinkShape shape{std::chrono::milliseconds(delayMs), mbit * 1e6};
    // The proxy stands in front of nginx, and both sides are given its port below, so they meet
    // the same delay and rate.
    LinkProxy link("127.0.0.1", nginx.Port(), shape);
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(link.Port());
    // The parent of nginx's root, so downloads, copies and the list stay outside the served tree.
    const QString work = QString::fromStdString(nginx.Root().parent_path().string());
    const QString oursFolder = work + QStringLiteral("/ours");
    const QString ariaFolder = work + QStringLiteral("/aria2c");
    const QString listPath = work + QStringLiteral("/aria2c-list.txt");
    // 100 Mbit/s is 1e8 bits, or 12.5 million bytes, per second.
    const double linkBytesPerSecond = shape.bitsPerSecond / 8;
    const double totalMiB = static_cast<double>(TotalBytes(files)) / (1 << 20);

    std::vector<double> ours;
    std::vector<double> aria;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(Ours(baseUrl, files, parallel, oursFolder));
        aria.push_back(Aria2c(baseUrl, files, parallel, ariaFolder, listPath));
        std::printf("  run %d: ours %.2f s, aria2c %.2f s\n", run + 1, ours.back(), aria.back());
        // Shows each run as it ends even when the output goes to a pipe or a file, where it would
        // otherwise be held back.
        std::fflush(stdout);
    }
    // Has to come before the next call of Ours: it copies the files that the last run left in
    // oursFolder, and Ours empties that folder first.
    const auto [copySeconds, flushedCopySeconds] = CopySeconds(oursFolder, files, work + QStringLiteral("/copies"));
    // This and the two runs of the large files are single measurements, not medians.
    const double serial = Ours(baseUrl, files, 1, oursFolder);
    const double oursLarge = Ours(baseUrl, largeFiles, parallel, oursFolder);
    const double ariaLarge = Aria2c(baseUrl, largeFiles, parallel, ariaFolder, listPath);
    QDir(oursFolder).removeRecursively();
    QDir(ariaFolder).removeRecursively();

    const double oursMedian = Median(ours);
    const double ariaMedian = Median(aria);
    const double largeBytes = static_cast<double>(TotalBytes(largeFiles));
    std::printf("%d files of 4-64 KiB and %d of 8 MiB (%.0f MiB) as one critical run, through a link of %d ms "
                "each way and %d Mbit/s, %d at once; median of %d alternating runs\n",
                small, large, totalMiB, delayMs, mbit, parallel, runs);
    std::printf("  %-44s %8s %8s   %s\n", "", "wall s", "MiB/s", "ratio to aria2c");
    std::printf("  %-44s %8.2f %8.1f\n", QStringLiteral("aria2c -j %1 -i list").arg(parallel).toUtf8().constData(),
                ariaMedian, totalMiB / ariaMedian);
    std::printf("  %-44s %8.2f %8.1f   %.3f\n",
                QStringLiteral("ours, ParallelDownloads %1").arg(parallel).toUtf8().constData(), oursMedian,
                totalMiB / oursMedian, oursMedian / ariaMedian);
    // Sets the one serial run against aria2c's median with the full number of parallel downloads.
    std::printf("  %-44s %8.2f %8.1f   %.3f\n", "ours, one at a time (ParallelDownloads 1)", serial, totalMiB / serial,
                serial / ariaMedian);
    // Bytes per second as a share of the link's rate. For example, 80 MiB is 83.9 million bytes,
    // which needs 6.7 s at 12.5 million bytes per second; taking 8 s would show as 84 %.
    std::printf("the whole run used %.0f %% of the link's rate (ours) and %.0f %% (aria2c)\n",
                100 * static_cast<double>(TotalBytes(files)) / oursMedian / linkBytesPerSecond,
                100 * static_cast<double>(TotalBytes(files)) / ariaMedian / linkBytesPerSecond);
    std::printf("the %d large files alone, %d at once: ours %.2f s = %.0f %% of the link's rate; aria2c %.2f s = "
                "%.0f %%\n",
                large, parallel, oursLarge, 100 * largeBytes / oursLarge / linkBytesPerSecond, ariaLarge,
                100 * largeBytes / ariaLarge / linkBytesPerSecond);
    // The copies run one after another, so the difference is the summed cost of the flushes and
    // not necessarily what they add to a parallel run.
    std::printf("the flush of every installed file to the disk (which aria2c does not do): a copy of all %zu files "
                "one after another takes %.2f s with it and %.2f s without, %.2f s more\n",
                files.size(), flushedCopySeconds, copySeconds, flushedCopySeconds - copySeconds);
    // One total for both sides together, including the serial run and the runs of the large files
    // alone.
    std::printf("connections through the link over every run above: %llu\n",
                static_cast<unsigned long long>(link.Connections()));
    return 0;
}
