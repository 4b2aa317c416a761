// Copying a player bundle's run-time into a game folder on another file system, as a first start does when
// the game folder is on another disk: CopyLauncherRuntime (each file written beside its place, flushed to
// disk and renamed, with a check for a stop between pieces) against `cp -r` followed by `sync -f` on the
// target, in one run. The run-time is made once: one large library and many small files, like Qt WebEngine's.
//
//   runtime_copy_bench [MiB] [files] [runs] [source parent] [target parent]
//       (default 300 MiB in 190 files, 3 runs, from TMPDIR to /dev/shm; the best run of each counts)

#include "AlternatingRuns.h"
#include "BestTimes.h"
#include "CpuSeconds.h"
#include "PseudoRandomFile.h"
#include "core/LauncherRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "runtime_copy_bench: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

// Three fifths in one library, the rest spread over the other files in a few folders; the list names them.
void WriteRuntime(const QString& folder, qint64 bytes, int files)
{
    std::ofstream list(QDir(folder).filePath(QStringLiteral("launcher-runtime.txt")).toStdString());
    const qint64 big = bytes * 3 / 5;
    const qint64 small = files > 1 ? (bytes - big) / (files - 1) : 0;
    for (int i = 0; i < files; ++i) {
        const QString relative =
            i == 0 ? QStringLiteral("lib/libBig.so.6") : QStringLiteral("part%1/file%2.bin").arg(i % 8).arg(i);
        const QString path = QDir(folder).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WritePseudoRandomFile(path.toStdString(), static_cast<std::uint64_t>(i == 0 ? big : small));
        list << relative.toStdString() << '\n';
    }
}

BestTimes Ours(const QString& source, const QString& target)
{
    QDir().mkpath(target);
    const QStringList files = LauncherRuntimeToPlace(source, target, true);
    TCopyWatch watch;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    const TRuntimePlacement placement = CopyLauncherRuntime(source, target, files, watch);
    const BestTimes times{static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    if (placement.failed > 0 || placement.placed != files.size()) {
        Fail(QStringLiteral("CopyLauncherRuntime placed %1 of %2").arg(placement.placed).arg(files.size()));
    }
    return times;
}

void Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        Fail(program + QStringLiteral(" failed"));
    }
}

BestTimes CopyAndSync(const QString& source, const QString& target)
{
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    Run(QStringLiteral("cp"), {QStringLiteral("-r"), source, target});
    Run(QStringLiteral("sync"), {QStringLiteral("-f"), target});
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bytes = (argc > 1 ? std::max(1, std::atoi(argv[1])) : 300) * 1024LL * 1024LL;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 190;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString sourceParent = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();
    const QString targetParent = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("/dev/shm");

    QTemporaryDir sourceTemp(sourceParent + QStringLiteral("/runtime-copy-bench-XXXXXX"));
    QTemporaryDir targetTemp(targetParent + QStringLiteral("/runtime-copy-bench-XXXXXX"));
    if (!sourceTemp.isValid() || !targetTemp.isValid()) {
        Fail(QStringLiteral("cannot make the folders"));
    }
    const QString source = sourceTemp.filePath(QStringLiteral("launcher"));
    QDir().mkpath(source);
    std::printf("writing %d files, %lld MiB, to %s\n", files, bytes >> 20, source.toLocal8Bit().constData());
    WriteRuntime(source, bytes, files);

    BestTimes ours;
    BestTimes cp;
    AlternateIntoFreshFolders(
        runs, targetTemp.filePath(QStringLiteral("cp")), [&](const QString& to) { return CopyAndSync(source, to); }, cp,
        targetTemp.filePath(QStringLiteral("ours")), [&](const QString& to) { return Ours(source, to); }, ours);
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("%d files, %.0f MiB, into %s, best of %d runs\n", files, mib, targetParent.toLocal8Bit().constData(),
                runs);
    std::printf("  %-22s %8s %8s %8s\n", "", "wall s", "cpu s", "MiB/s");
    std::printf("  %-22s %8.2f %8.2f %8.0f\n", "cp -r; sync -f", cp.wall, cp.cpu, mib / cp.wall);
    std::printf("  %-22s %8.2f %8.2f %8.0f   %.2f wall, %.2f cpu\n", "CopyLauncherRuntime", ours.wall, ours.cpu,
                mib / ours.wall, ours.wall / cp.wall, ours.cpu / cp.cpu);
    return 0;
}
