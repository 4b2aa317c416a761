// Cold start of the packed demo launcher to its first painted frame, against a bare Qt window program
// started the same way in the same run, and the time to load the demo skin alone.
//
//   cold_start_bench <packed launcher> <bare_window> [runs]     (default 5; the best run of each counts)
//
// scripts/run-demo.sh writes the packed launcher (build/<preset>/demo/launcher). Both programs run
// offscreen with LAUNCHER_LOG_FIRST_PAINT=1 and, as root, inside a private network namespace (the demo's
// local test servers must stay out of reach); the clock runs from the start of the process to the line
// "first frame painted" on its standard error. Goal: launcher / bare at most 1.5.

#include "core/ExeInfo.h"
#include "ui/MainWindow.h"
#include "ui/SkinClassRegistry.h"
#include "ui/SkinLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// Milliseconds from the start to the first painted frame; a negative value when it never came.
double TimeToFirstFrame(const QString& program, const QString& workFolder, const QStringList& arguments = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LAUNCHER_LOG_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), workFolder);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), workFolder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), workFolder);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workFolder);
    process.setReadChannel(QProcess::StandardError);
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    if (::geteuid() == 0) {
        process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-n"), program} + arguments);
    } else {
        process.start(program, arguments);
    }
    double result = -1;
    while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        errors += process.readAllStandardError();
        if (errors.contains("first frame painted")) {
            result = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(10000);
    if (result < 0) {
        std::fprintf(stderr, "%s: no first frame; its output:\n%s\n", qPrintable(program), errors.constData());
    }
    return result;
}

std::vector<std::uint8_t> SkinOf(const std::string& launcher)
{
    AExecutableStructure record;
    ExeInfoReader reader(launcher);
    if (!reader.Read(record) || record.nSkinSize <= 0) {
        return {};
    }
    std::ifstream file(launcher, std::ios::binary);
    std::vector<std::uint8_t> package(static_cast<std::size_t>(record.nSkinSize));
    file.seekg(record.nSkinOffset);
    file.read(reinterpret_cast<char*>(package.data()), static_cast<std::streamsize>(package.size()));
    return file ? package : std::vector<std::uint8_t>{};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cold_start_bench <packed launcher> <bare_window> [runs]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    // Both run in a scratch folder, so their paths must not depend on the current one.
    const QString launcher = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString bare = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    QTemporaryDir work;
    double bestLauncher = 1e300;
    double bestBare = 1e300;
    double bestBareText = 1e300;
    // Alternate them so that a busy moment of the machine hits all alike.
    for (int run = 0; run < runs; ++run) {
        const double bareMs = TimeToFirstFrame(bare, work.path());
        const double bareTextMs = TimeToFirstFrame(bare, work.path(), {QStringLiteral("--text")});
        const double launcherMs = TimeToFirstFrame(launcher, work.path());
        if (bareMs < 0 || bareTextMs < 0 || launcherMs < 0) {
            return 1;
        }
        std::printf("run %d: launcher %.1f ms, bare window %.1f ms, bare window with text %.1f ms\n", run + 1,
                    launcherMs, bareMs, bareTextMs);
        bestLauncher = std::min(bestLauncher, launcherMs);
        bestBare = std::min(bestBare, bareMs);
        bestBareText = std::min(bestBareText, bareTextMs);
    }

    const std::vector<std::uint8_t> package = SkinOf(launcher.toStdString());
    if (package.empty()) {
        std::fprintf(stderr, "%s carries no skin\n", argv[1]);
        return 1;
    }
    InitSkinControls();
    double bestSkin = 1e300;
    for (int run = 0; run < runs; ++run) {
        TuForm form;
        QElapsedTimer clock;
        clock.start();
        LoadSkin(form, package);
        bestSkin = std::min(bestSkin, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }

    std::printf("first painted frame, best of %d: launcher %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal <= 1.5)\n",
                runs, bestLauncher, bestBare, bestLauncher / bestBare);
    std::printf("the bare window drawing one line of Chinese text (the font set-up the launcher's first frame "
                "pays too): %.1f ms\n",
                bestBareText);
    std::printf("demo skin load alone (%zu bytes: decipher, inflate, read, create controls): %.1f ms\n", package.size(),
                bestSkin);
    return 0;
}
