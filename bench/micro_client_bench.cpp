// The micro-client channel under load: 32 clients on loopback send requests as fast as they can.
//
//   micro_client_bench [seconds-per-phase] [garbage-seconds]     (defaults 5 and 30; 0 s: garbage only)
//
// Phase 1 and 2 measure requests decoded (socket side, the window's thread) and classified (the
// processing thread, which runs a cycle whenever requests came, as in the launcher) per second, with two
// mixes of requests:
//   silent   plain files and sounds the description does not know: dropped without a log line;
//   logged   images of a part that is downloading: dropped with "文件下载中请求放弃" in MiniClientLog.txt.
// Each phase also gives the processing cycle's time, p50/p99/max, measured around every cycle.
// Phase 3: the 32 clients send random bytes (with "#" and "!" among them) and the launcher's resident
// memory is sampled every second: it must stay flat (each session buffer is capped at 64 KiB).
// Phase 4: the channel as the hidden launcher runs it (its own processing thread, six workers, the socket
// side on this thread's event loop) with one client connected that says nothing: the CPU time of the
// whole process over that time, from /proc/self/stat.
// Reference, same run: coreutils `base64 -d` decoding the same number of record bodies (the channel's
// coding is base64's bit layout over an alphabet of its own).
// Goals: >= 200,000 requests/s classified on one core; cycle p99 < 1 ms; memory flat; idle < 0.2 % of
// one core.
//
//   micro_client_bench [seconds-per-phase] [garbage-seconds] [idle-seconds]   (idle default 60; 0: none)

#include "common/ResidentMemory.h"
#include "game/DownLoaderManager.h"
#include "game/MiniClientLog.h"
#include "game/MiniRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 32;

const char kDescription[] = R"({"ImageFiles": [{"FileName": "Data/Prguse.wzl", "LibKind": 1,
  "Parts": [{"Start": 0, "End": 100, "MD5": "00000000000000000000000000000000"}], "PartOfImage": [0]}]})";

QByteArray RequestFrames(bool logged, int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        TMiniRequest request;
        if (logged) {
            request.Kind = rkImagePart;
            request.Name = QStringLiteral("Data/Prguse.wzl");
        } else {
            request.Kind = i % 2 == 0 ? rkPlainFile : rkSound;
            request.Name = QStringLiteral("Wav/%1.wav").arg(i);
        }
        frames += MiniFrame(EncodeRequestRecord(request));
    }
    return frames;
}

QByteArray Garbage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char& byte : bytes) {
        const unsigned value = random() % 300;
        byte = value < 2 ? '#' : value < 4 ? '!' : static_cast<char>(value);
    }
    return bytes;
}

// 32 blocking senders on their own threads, each writing its buffer again and again.
class Senders
{
public:
    Senders(quint16 port, const std::vector<QByteArray>& buffers)
    {
        for (int i = 0; i < kClients; ++i) {
            fds_.push_back(::socket(AF_INET, SOCK_STREAM, 0));
            threads_.emplace_back(
                [this, port, fd = fds_.back(), buffer = buffers[static_cast<std::size_t>(i) % buffers.size()]] {
                    sockaddr_in address{};
                    address.sin_family = AF_INET;
                    address.sin_port = htons(port);
                    address.sin_addr.s_addr = htonl(0x7F000080U);
                    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                        std::perror("connect");
                        return;
                    }
                    while (!stop_) {
                        if (::send(fd, buffer.constData(), static_cast<std::size_t>(buffer.size()), MSG_NOSIGNAL) < 0) {
                            break;
                        }
                    }
                });
        }
    }
    ~Senders()
    {
        stop_ = true;
        // A sender blocked on a full socket wakes up only when the socket goes.
        for (const int fd : fds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& thread : threads_) {
            thread.join();
        }
        for (const int fd : fds_) {
            ::close(fd);
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
};

// Runs the processing cycle as the launcher's thread does, timing every cycle in microseconds.
class Processing
{
public:
    explicit Processing(TDownLoaderManager& manager)
        : thread_([this, &manager] {
              while (!stop_) {
                  const auto start = std::chrono::steady_clock::now();
                  const double cpuStart = ThreadCpuMicroseconds();
                  manager.RunCycle();
                  cycles_.push_back(
                      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
                  cpuCycles_.push_back(ThreadCpuMicroseconds() - cpuStart);
                  manager.WaitForWork();
              }
          }),
          manager_(manager)
    {}
    // Wall-clock and thread CPU times of the cycles, each sorted.
    std::pair<std::vector<double>, std::vector<double>> Stop()
    {
        stop_ = true;
        manager_.WakeProcessing();
        thread_.join();
        std::sort(cycles_.begin(), cycles_.end());
        std::sort(cpuCycles_.begin(), cpuCycles_.end());
        return {cycles_, cpuCycles_};
    }

private:
    // The machine is shared with the 32 senders: a cycle's wall time includes the time it waited for a core.
    static double ThreadCpuMicroseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }

    std::atomic<bool> stop_{false};
    std::vector<double> cycles_;
    std::vector<double> cpuCycles_;
    std::thread thread_;
    TDownLoaderManager& manager_;
};

double Percentile(const std::vector<double>& sorted, double p)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

void RunEvents(int seconds, const std::function<void()>& everySecond = {})
{
    QElapsedTimer clock;
    clock.start();
    qint64 nextSecond = 1000;
    while (clock.elapsed() < seconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (everySecond && clock.elapsed() >= nextSecond) {
            everySecond();
            nextSecond += 1000;
        }
    }
}

void RequestPhase(const char* name, bool logged, int seconds)
{
    TDownLoaderManager manager(TDownLoaderOptions{.processingThread = false, .normalWorkers = 0, .priorityWorkers = 0});
    manager.LoadDescription(kDescription);
    if (!manager.StartListening()) {
        std::fprintf(stderr, "micro_client_bench: cannot listen\n");
        std::exit(1);
    }
    Processing processing(manager);
    {
        Senders senders(manager.Port(), {RequestFrames(logged, 256)});
        RunEvents(seconds);
    }
    const auto [cycles, cpuCycles] = processing.Stop();
    std::printf("%-7s decoded %9.0f /s  classified %9.0f /s  cycle wall p50 %6.1f us p99 %8.1f us max %9.1f us, "
                "thread CPU p50 %6.1f us p99 %7.1f us (%zu cycles)\n",
                name, static_cast<double>(manager.DecodedRequestCount()) / seconds,
                static_cast<double>(manager.ProcessedRequestCount()) / seconds, Percentile(cycles, 0.5),
                Percentile(cycles, 0.99), cycles.empty() ? 0 : cycles.back(), Percentile(cpuCycles, 0.5),
                Percentile(cpuCycles, 0.99), cycles.size());
}

void Base64Reference(std::uint64_t records)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("bodies.b64"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray body = QByteArray(213, 'a').toBase64();
    QByteArray chunk;
    for (int i = 0; i < 1000; ++i) {
        chunk += body;
    }
    for (std::uint64_t i = 0; i < records / 1000; ++i) {
        file.write(chunk);
    }
    file.close();
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("base64"), {QStringLiteral("-d"), path});
    process.waitForFinished(-1);
    std::printf("base64 -d of %llu record bodies: %.0f ms, %.0f records/s\n", static_cast<unsigned long long>(records),
                static_cast<double>(clock.elapsed()),
                static_cast<double>(records) * 1000.0 / std::max<qint64>(1, clock.elapsed()));
}

void GarbagePhase(int seconds)
{
    TDownLoaderManager manager(TDownLoaderOptions{.processingThread = false, .normalWorkers = 0, .priorityWorkers = 0});
    manager.LoadDescription(kDescription);
    manager.StartListening();
    Processing processing(manager);
    std::vector<QByteArray> buffers;
    for (unsigned i = 0; i < kClients; ++i) {
        buffers.push_back(Garbage(64 * 1024, i));
    }
    std::vector<long> samples{ResidentKiB()};
    {
        Senders senders(manager.Port(), buffers);
        RunEvents(seconds, [&] { samples.push_back(ResidentKiB()); });
    }
    processing.Stop();
    const long first = samples.size() > 3 ? samples[3] : samples.back();
    std::printf("garbage %d s from %d clients: resident memory before %ld KiB, after 3 s %ld KiB, max %ld KiB, "
                "end %ld KiB\n  every 5 s (KiB):",
                seconds, kClients, samples.front(), first, *std::max_element(samples.begin(), samples.end()),
                samples.back());
    for (std::size_t i = 0; i < samples.size(); i += 5) {
        std::printf(" %ld", samples[i]);
    }
    std::printf("\n");
}

// User and system time of this process so far, every thread, from /proc/self/stat.
double ProcessCpuSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields are counted after its closing one.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void IdlePhase(int seconds)
{
    // As the launcher makes it: the processing thread and the default workers of its own.
    TDownLoaderManager manager;
    manager.LoadDescription(kDescription);
    if (!manager.StartListening()) {
        std::fprintf(stderr, "micro_client_bench: cannot listen\n");
        std::exit(1);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(manager.Port());
    address.sin_addr.s_addr = htonl(0x7F000080U);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    if (manager.ConnectionCount() != 1) {
        std::fprintf(stderr, "micro_client_bench: the silent client is not connected\n");
        std::exit(1);
    }
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double used = ProcessCpuSeconds() - cpu;
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("idle %.0f s with one silent client: %.2f s CPU of the whole process, %.3f %% of one core\n", wall,
                used, 100.0 * used / wall);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int garbageSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 60;
    QTemporaryDir temp;
    SetMiniLogPath(temp.filePath(QStringLiteral("MiniClientLog.txt")));
    // 0 seconds: the garbage phase alone.
    if (seconds > 0) {
        RequestPhase("silent", false, seconds);
        RequestPhase("logged", true, seconds);
        Base64Reference(1000000);
    }
    GarbagePhase(garbageSeconds);
    if (idleSeconds > 0) {
        IdlePhase(idleSeconds);
    }
    return 0;
}
