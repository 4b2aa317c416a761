// Loading a JSON server list (parse, group x tag join, server model) for 10,000 servers in 100 groups
// and for 100,000 servers in 1,000 groups, against python3's json.load of the same files in the same run.
//
//   server_list_bench [runs]     (default 5; the best run of each counts)
//
// Goals: 10x the servers takes at most about 12x the time; our load is at most as slow as the command
// `python3 -c 'import json,sys; json.load(open(sys.argv[1]))' FILE`. Besides wall-clock times the
// bench gives CPU times (a busy machine stretches wall-clock times) and python's json.load alone,
// without the interpreter's start.

#include "BestTimes.h"
#include "CpuSeconds.h"
#include "common/ServerListDocument.h"
#include "directory/ServerInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Milliseconds.
using Times = BestTimes;

double ProcessCpuMs()
{
    return CpuSeconds(RUSAGE_SELF) * 1e3;
}

double ChildrenCpuMs()
{
    return CpuSeconds(RUSAGE_CHILDREN) * 1e3;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "server_list_bench: %s\n", what);
    std::exit(1);
}

// The loader logs a few lines per group; they go nowhere while timing.
class QuietLog
{
public:
    QuietLog() : saved_(dup(STDERR_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietLog()
    {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    int saved_;
};

// Reading the file, decoding it and loading it, as python reads and parses it.
Times Ours(const QString& path, int expectedServers)
{
    const double cpuStart = ProcessCpuMs();
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail("cannot read the list");
    }
    const QString text = QString::fromUtf8(file.readAll());
    TServerInfo info;
    {
        QuietLog quiet;
        info.LoadServerListFromString(text);
    }
    const Times times{static_cast<double>(clock.nsecsElapsed()) / 1e6, ProcessCpuMs() - cpuStart};
    if (info.ServerList.Count() != expectedServers) {
        Fail("not every server was loaded");
    }
    return times;
}

// The whole command, as a user would run it.
Times PythonCommand(const QString& path)
{
    const double cpuStart = ChildrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import json,sys; json.load(open(sys.argv[1]))"), path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        Fail("python3 failed");
    }
    return {static_cast<double>(clock.nsecsElapsed()) / 1e6, ChildrenCpuMs() - cpuStart};
}

// json.load alone, timed inside python.
Times PythonLoadOnly(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,time\n"
                                 "w=time.perf_counter(); c=time.process_time()\n"
                                 "json.load(open(sys.argv[1]))\n"
                                 "print((time.perf_counter()-w)*1e3, (time.process_time()-c)*1e3)"),
                  path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        Fail("python3 failed");
    }
    const QList<QByteArray> fields = python.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2) {
        Fail("python3 printed no times");
    }
    return {fields[0].toDouble(), fields[1].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    struct Case
    {
        int groups;
        int perGroup;
    };
    const Case cases[] = {{100, 100}, {1000, 100}};
    Times ours[2];
    std::printf("best of %d runs; times in ms (wall / cpu)\n", runs);
    std::printf("%-27s %6s %17s %17s %17s %13s %13s\n", "list", "MB", "ours", "python3 command", "json.load alone",
                "ratio cmd", "ratio load");
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        const QString path = dir.filePath(QStringLiteral("list-%1.json").arg(i));
        const QByteArray doc = MakeServerListDocument(c.groups, c.perGroup);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(doc) != doc.size()) {
            Fail("cannot write the list");
        }
        file.close();
        Times python;
        Times pythonLoad;
        for (int run = 0; run < runs; ++run) {
            ours[i].KeepBest(Ours(path, c.groups * c.perGroup));
            python.KeepBest(PythonCommand(path));
            pythonLoad.KeepBest(PythonLoadOnly(path));
        }
        std::printf("%6d servers, %4d groups %6.1f %8.1f /%7.1f %8.1f /%7.1f %8.1f /%7.1f %6.2f /%5.2f %6.2f /%5.2f\n",
                    c.groups * c.perGroup, c.groups, static_cast<double>(doc.size()) / 1e6, ours[i].wall, ours[i].cpu,
                    python.wall, python.cpu, pythonLoad.wall, pythonLoad.cpu, ours[i].wall / python.wall,
                    ours[i].cpu / python.cpu, ours[i].wall / pythonLoad.wall, ours[i].cpu / pythonLoad.cpu);
    }
    std::printf("growth for 10x the servers: %.2fx wall, %.2fx cpu (goal <= ~12x)\n", ours[1].wall / ours[0].wall,
                ours[1].cpu / ours[0].cpu);
    return 0;
}
