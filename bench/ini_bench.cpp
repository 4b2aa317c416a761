// TFastIniFile against QSettings (IniFormat) on the same large INI file, in one run: each loads the
// file and answers the same 10,000 random reads; the answers must agree. Each round uses a fresh copy
// of the file, so neither side is served from a cache of an earlier round. Times are the process's CPU
// time (the build machine is shared, so wall-clock time mostly measures the neighbours); wall-clock
// times are printed beside them.
//
// Usage: ini_bench [sections] [keys per section] [reads] [rounds]   (defaults 100 1000 10000 5)

#include "support/FastIniFile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Query
{
    std::string section;
    std::string key;
};

// A settings-like file: a comment and a few blank lines per section, values of mixed lengths.
std::string MakeFile(int sections, int keys)
{
    std::mt19937 random(2024);
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "; settings group " + std::to_string(s) + "\r\n[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < keys; ++k) {
            text += "Key" + std::to_string(k) + "=";
            const int length = 1 + static_cast<int>(random() % 40);
            for (int i = 0; i < length; ++i) {
                text += static_cast<char>('a' + random() % 26);
            }
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

std::vector<Query> MakeQueries(int sections, int keys, int reads)
{
    std::mt19937 random(7);
    std::vector<Query> queries;
    for (int i = 0; i < reads; ++i) {
        // One read in twenty asks for a key that is not there.
        const int key = static_cast<int>(random() % static_cast<unsigned>(keys + keys / 20));
        queries.push_back(
            {"Section" + std::to_string(random() % static_cast<unsigned>(sections)), "Key" + std::to_string(key)});
    }
    return queries;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sections = argc > 1 ? std::atoi(argv[1]) : 100;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int reads = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    if (sections <= 0 || keys <= 0 || reads <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: ini_bench [sections] [keys per section] [reads] [rounds]\n");
        return 2;
    }

    const std::string text = MakeFile(sections, keys);
    const std::vector<Query> queries = MakeQueries(sections, keys, reads);
    const auto folder = std::filesystem::temp_directory_path() / ("ini_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> oursWall;
    std::vector<double> theirsWall;
    bool agree = true;
    for (int round = 0; round < rounds; ++round) {
        const auto oursPath = folder / ("ours" + std::to_string(round) + ".ini");
        const auto theirsPath = folder / ("theirs" + std::to_string(round) + ".ini");
        std::ofstream(oursPath, std::ios::binary) << text;
        std::ofstream(theirsPath, std::ios::binary) << text;

        std::vector<std::string> ourAnswers;
        ourAnswers.reserve(queries.size());
        auto start = Clock::now();
        double cpu = CpuSeconds();
        {
            TFastIniFile ini(oursPath.string());
            for (const Query& q : queries) {
                ourAnswers.push_back(ini.ReadString(q.section, q.key, "<none>"));
            }
        }
        ours.push_back(CpuSeconds() - cpu);
        oursWall.push_back(Seconds(Clock::now() - start));

        std::vector<std::string> theirAnswers;
        theirAnswers.reserve(queries.size());
        start = Clock::now();
        cpu = CpuSeconds();
        {
            QSettings settings(QString::fromStdString(theirsPath.string()), QSettings::IniFormat);
            for (const Query& q : queries) {
                const QString name = QString::fromStdString(q.section + "/" + q.key);
                theirAnswers.push_back(settings.value(name, QStringLiteral("<none>")).toString().toStdString());
            }
        }
        theirs.push_back(CpuSeconds() - cpu);
        theirsWall.push_back(Seconds(Clock::now() - start));

        agree = agree && ourAnswers == theirAnswers;
        std::printf("round %d: TFastIniFile %.4f s CPU (%.4f s wall), QSettings %.4f s CPU (%.4f s wall)\n", round + 1,
                    ours.back(), oursWall.back(), theirs.back(), theirsWall.back());
    }
    std::filesystem::remove_all(folder);

    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("file: %d sections x %d keys (%zu lines, %zu bytes); %d reads; %d rounds\n", sections, keys,
                static_cast<size_t>(sections) * static_cast<size_t>(keys + 3), text.size(), reads, rounds);
    std::printf("median load + reads, CPU: TFastIniFile %.4f s, QSettings %.4f s, ratio ours/theirs %.3f\n", a, b,
                a / b);
    std::printf("median load + reads, wall: TFastIniFile %.4f s, QSettings %.4f s\n", Median(oursWall),
                Median(theirsWall));
    std::printf("answers %s\n", agree ? "agree" : "DIFFER");
    return agree ? 0 : 1;
}
