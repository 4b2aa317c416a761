// A download to disk through the net layer against `curl -o` of the same file in one run: nginx on
// loopback serves a file of pseudo-random bytes from a temporary folder (TMPDIR), and each run fetches it
// with DownloadFile and with curl into that folder.
//
//   net_download_bench [MiB] [runs]          (default 1024 MiB, 3 runs; the best run of each counts)
//   net_download_bench [MiB] [runs] link     (the same file behind the link peer, 25 ms each way and
//                                             100 Mbit/s: curl against the resumable download, 1 run)
//
// Ours is measured as curl works (no check, no flush to the disk); with an MD5 check computed on the way,
// against curl followed by md5sum; and also with the flush before the rename that commits the file, as
// the update will use it; and resumable, as the mod packages are fetched (Range from the partial file's
// size, the partial file kept on a break). Every row runs three times: on an idle machine, on two cores
// of which a competing process keeps one busy (BusyCore), as on a player's machine with the game
// running, and on one core shared with that process. The peak resident memory of this process during each pass of our
// downloads shows what they hold; curl's is the largest of the tools it ran.

#include "BestTimes.h"
#include "BusyCore.h"
#include "CpuSeconds.h"
#include "PseudoRandomFile.h"
#include "common/NginxServer.h"
#include "net/FileDownload.h"
#include "peers/LinkProxy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

// Wall and CPU seconds (ours: this process, every thread; curl and md5sum: the waited-for children).
using Times = BestTimes;

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "net_download_bench: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

QByteArray Md5OfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        Fail(QStringLiteral("cannot read ") + path);
    }
    return hash.result().toHex();
}

// The peak resident memory of this process since the last ForgetPeakResident.
long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    Fail(QStringLiteral("no VmHWM in /proc/self/status"));
}

// From now on, the peak counts from the present resident size (Linux: clear_refs 5).
void ForgetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The largest peak resident memory of the children waited for so far.
long ChildrenPeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// DownloadFile of the address to the target.
Times Ours(QNetworkAccessManager& manager, const QString& url, const QString& target, qint64 size,
           const QByteArray& md5, bool sync, bool resume = false)
{
    DownloadRequest request;
    request.http.url = url;
    request.http.transferTimeout = 60s;
    request.http.maxBytes = size;
    request.target = target;
    request.resume = resume;
    request.syncBeforeCommit = sync;
    request.expectedMd5 = md5;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    const DownloadResult result = DownloadFile(manager, request);
    const Times times{static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    if (!result.ok || result.size != size) {
        Fail(QStringLiteral("our download failed: ") + result.error);
    }
    QFile::remove(target);
    return times;
}

// Runs a command to its end; its output, or nothing at all when it fails.
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Fail(program + QStringLiteral(" failed (is it installed?)"));
    }
    return process.readAllStandardOutput();
}

// The whole curl command, and md5sum of its file after it when asked.
Times Curl(const QString& url, const QString& target, qint64 size, const QByteArray& md5, bool thenMd5sum)
{
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    Run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
    if (thenMd5sum && !Run(QStringLiteral("md5sum"), {target}).startsWith(md5)) {
        Fail(QStringLiteral("md5sum disagrees"));
    }
    const Times times{static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpu};
    if (QFile(target).size() != size || Md5OfFile(target) != md5) {
        Fail(QStringLiteral("curl's file differs"));
    }
    QFile::remove(target);
    return times;
}

// Behind the link the link is the limit: nothing of ours may be. The link peer runs as a process of its
// own, so that its work counts for neither tool.
void LinkPass(QNetworkAccessManager& manager, const NginxServer& nginx, const QString& folder, qint64 size,
              const QByteArray& md5, int runs)
{
    const LinkShape shape;
    QProcess link;
    link.start(QStringLiteral(LINK_PROXY_PATH),
               {QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(nginx.Port())});
    if (!link.waitForReadyRead(10000)) {
        Fail(QStringLiteral("the link peer did not start"));
    }
    // "link proxy on 127.0.0.1:<port> to ..."
    const QByteArray said = link.readLine();
    const qsizetype colon = said.indexOf(':');
    const int port = colon < 0 ? 0 : said.mid(colon + 1, said.indexOf(' ', colon) - colon - 1).toInt();
    if (port <= 0) {
        Fail(QStringLiteral("the link peer said: ") + QString::fromLocal8Bit(said));
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/file.bin").arg(port);
    const double linkSeconds = static_cast<double>(size) * 8 / shape.bitsPerSecond;
    Times curl;
    Times ours;
    for (int run = 0; run < runs; ++run) {
        curl.KeepBest(Curl(url, folder + QStringLiteral("/curl.bin"), size, md5, false));
        ours.KeepBest(Ours(manager, url, folder + QStringLiteral("/ours.bin"), size, {}, false, true));
    }
    std::printf("%.0f MiB behind the link peer (%.0f ms each way, %.0f Mbit/s: %.1f s at the full rate), best of %d\n",
                static_cast<double>(size) / (1024 * 1024), static_cast<double>(shape.delay.count()) / 1000.0,
                shape.bitsPerSecond / 1e6, linkSeconds, runs);
    std::printf("  %-40s %8s %8s   %s\n", "", "wall s", "cpu s", "of the link's rate");
    std::printf("  %-40s %8.2f %8.2f   %.0f %%\n", "curl -s -o", curl.wall, curl.cpu, 100 * linkSeconds / curl.wall);
    std::printf("  %-40s %8.2f %8.2f   %.0f %%   %.2f wall, %.2f cpu\n", "DownloadFile, resumable", ours.wall, ours.cpu,
                100 * linkSeconds / ours.wall, ours.wall / curl.wall, ours.cpu / curl.cpu);
    link.terminate();
    link.waitForFinished(10000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const bool throughLink = argc > 3 && std::strcmp(argv[3], "link") == 0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : (throughLink ? 1 : 3);
    const qint64 size = mib * 1024 * 1024;

    NginxServer nginx;
    const std::filesystem::path source = nginx.Root() / "file.bin";
    std::printf("writing %lld MiB to %s\n", static_cast<long long>(mib), source.string().c_str());
    WritePseudoRandomFile(source, static_cast<std::uint64_t>(size));
    // Read once: every run then takes the source from the page cache.
    const QByteArray md5 = Md5OfFile(QString::fromStdString(source.string()));
    const QString url = nginx.Url(QStringLiteral("/file.bin"));
    const QString folder = QString::fromStdString(nginx.Root().parent_path().string());
    const QString oursTarget = folder + QStringLiteral("/ours.bin");
    const QString curlTarget = folder + QStringLiteral("/curl.bin");

    QNetworkAccessManager manager;
    if (throughLink) {
        LinkPass(manager, nginx, folder, size, md5, runs);
        return 0;
    }
    // 0: every core, none kept busy.
    for (const int cores : {0, 2, 1}) {
        std::optional<BusyCore> busyCore;
        if (cores > 0) {
            busyCore.emplace(cores);
        }
        Times curl;
        Times curlMd5sum;
        Times plain;
        Times checked;
        Times flushed;
        Times resumable;
        long oursPeak = 0;
        const auto ours = [&](Times& best, const QByteArray& expectedMd5, bool sync, bool resume) {
            ForgetPeakResident();
            best.KeepBest(Ours(manager, url, oursTarget, size, expectedMd5, sync, resume));
            oursPeak = std::max(oursPeak, PeakResidentKiB());
        };
        for (int run = 0; run < runs; ++run) {
            curl.KeepBest(Curl(url, curlTarget, size, md5, false));
            curlMd5sum.KeepBest(Curl(url, curlTarget, size, md5, true));
            ours(plain, {}, false, false);
            ours(checked, md5, false, false);
            ours(flushed, md5, true, false);
            ours(resumable, {}, false, true);
        }
        std::printf("%lld MiB over loopback to disk, best of %d runs, %s\n", static_cast<long long>(mib), runs,
                    cores == 0   ? "idle machine"
                    : cores == 2 ? "on two cores, one of them kept busy by a competing process"
                                 : "on one core, shared with a competing process");
        std::printf("  %-40s %8s %8s %8s   %s\n", "", "wall s", "cpu s", "MiB/s", "ratio to the curl row above");
        const struct
        {
            const char* what;
            Times times;
            const Times* baseline; // none: this row is a baseline
        } rows[] = {{"curl -s -o", curl, nullptr},
                    {"DownloadFile", plain, &curl},
                    {"DownloadFile, resumable", resumable, &curl},
                    {"curl -s -o, then md5sum", curlMd5sum, nullptr},
                    {"DownloadFile, MD5 check", checked, &curlMd5sum},
                    {"DownloadFile, MD5 check, flush, rename", flushed, &curlMd5sum}};
        for (const auto& row : rows) {
            std::printf("  %-40s %8.2f %8.2f %8.0f", row.what, row.times.wall, row.times.cpu,
                        static_cast<double>(mib) / row.times.wall);
            if (row.baseline != nullptr) {
                std::printf("   %.2f wall, %.2f cpu", row.times.wall / row.baseline->wall,
                            row.times.cpu / row.baseline->cpu);
            }
            std::printf("\n");
        }
        std::printf("  peak resident memory: ours %ld MiB (this process), curl and md5sum %ld MiB (largest so far)\n",
                    oursPeak / 1024, ChildrenPeakResidentKiB() / 1024);
    }
    return 0;
}
