// The child that the kill loops kill: it runs one of the launcher's update or save steps through the very
// functions the launcher calls, and says "begin" on standard output just before the step and "end" after.
//
//   kill-child package <game folder> <winURL> <resVer>
//   kill-child install <launcher folder> (<url> <code> <zip 0|1> <path> <file name>)...
//   kill-child launcher <launcher folder> <url> <file name> <md5> <zip 0|1> <running executable>
//   kill-child settings <settings file> <saves>

#include "core/ModPackageUpgrade.h"
#include "core/SettingsFile.h"
#include "directory/ServerInfo.h"
#include "kills/KillSettings.h"
#include "update/LauncherUpdate.h"
#include "update/UpdateManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

void Say(const char* word)
{
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Step(const std::function<bool()>& step)
{
    Say("begin");
    const bool ok = step();
    Say(ok ? "end" : "failed");
    return ok ? 0 : 1;
}

int Package(const QStringList& args)
{
    TModPackageUpgradeSource source;
    source.gameFolder = args[0];
    source.winURL = args[1];
    source.resVer = args[2];
    return Step([&] {
        // The child has no window: it waits for the update's end in an event loop of its own.
        TModPackageUpgrade upgrade;
        QEventLoop loop;
        upgrade.Start(nullptr, source, false, [&loop](const QString&) { loop.quit(); });
        loop.exec();
        return true;
    });
}

int Install(const QStringList& args)
{
    TServerInfo info;
    for (qsizetype i = 1; i + 4 < args.size(); i += 5) {
        TUpdateItem& item = *info.UpdateItems.Add();
        item.Url = args[i];
        item.Code = args[i + 1];
        item.Zip = args[i + 2] == QStringLiteral("1");
        item.Path = args[i + 3];
        item.FileName = args[i + 4];
        item.DownType = TutDownType::dtSystem;
    }
    return Step([&] {
        TUpdateManager manager(info);
        manager.BaseDir = args[0];
        manager.Run(TutDownType::dtSystem);
        return true;
    });
}

int Launcher(const QStringList& args)
{
    TLauncherUpdateSettings settings;
    settings.homePath = args[0];
    settings.url = args[1];
    settings.file = args[2];
    settings.md5 = args[3];
    settings.zip = args[4] == QStringLiteral("1");
    settings.runningExe = args[5];
    settings.runningPid = QCoreApplication::applicationPid();
    return Step([&] { return CheckLauncherUpdate(settings); });
}

int Settings(const QStringList& args)
{
    const int saves = args[1].toInt();
    return Step([&] {
        bool ok = true;
        for (int i = 0; i < saves; ++i) {
            ok = SaveSettingsFile(args[0], KillSettings(i % 2 == 0)) && ok;
        }
        return ok;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: kill-child package|install|launcher|settings ...\n", stderr);
        return 2;
    }
    const QString mode = args.takeFirst();
    if (mode == QStringLiteral("package") && args.size() == 3) {
        return Package(args);
    }
    if (mode == QStringLiteral("install") && args.size() >= 6) {
        return Install(args);
    }
    if (mode == QStringLiteral("launcher") && args.size() == 6) {
        return Launcher(args);
    }
    if (mode == QStringLiteral("settings") && args.size() == 2) {
        return Settings(args);
    }
    std::fputs("kill-child: unknown mode or wrong arguments\n", stderr);
    return 2;
}
