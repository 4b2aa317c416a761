#include "ui/WebViewModule.h"

#include "net/QtDebugLog.h"
#include "platform/Folders.h"
#include "ui/WebPageProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>

namespace {

// Beside the launcher executable, where a release, a player bundle and the game folder's copy have it.
QStringList Candidates(const QString& fileName)
{
    return {QDir(QString::fromStdString(platform::ExecutableFolder())).filePath(fileName)};
}

QStringList ModuleCandidates()
{
    return Candidates(QStringLiteral(LAUNCHER_WEBVIEW_MODULE_NAME));
}

// Decided before the engine starts, in the launcher or in the page program it starts.
void LetTheEngineStartAsRoot()
{
    if (TurnOffEngineSandboxAsRoot()) {
        DebugLogText(QStringLiteral("以 root 身份运行: 网页引擎的沙箱不能在 root 下启动, 网页在沙箱之外显示"));
    }
}

bool InProcessAsked()
{
    return qEnvironmentVariableIntValue("LAUNCHER_WEBVIEW_IN_PROCESS") == 1;
}

// The platform the application object is going to choose, before it exists: the one asked for, else the
// session's, else X11 (the default of Qt on Linux).
bool ExpectX11()
{
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        return asked.startsWith(QLatin1String("xcb"));
    }
    return qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland");
}

bool PageProgramBeside()
{
    return QFileInfo(Candidates(QStringLiteral(LAUNCHER_WEBPAGE_PROGRAM_NAME)).front()).isExecutable();
}

QString PageProgram()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || InProcessAsked()) {
        return {};
    }
    const QStringList candidates = Candidates(QStringLiteral(LAUNCHER_WEBPAGE_PROGRAM_NAME));
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) {
            return candidate;
        }
    }
    [[maybe_unused]] static const bool logged = [&candidates] {
        DebugLogText(QStringLiteral("网页程序不存在, 网页在登陆器内显示: ") + candidates.join(QStringLiteral("; ")));
        return true;
    }();
    return {};
}

} // namespace

IWebView* CreateWebView(QWidget* parent)
{
    if (const QString program = PageProgram(); !program.isEmpty()) {
        // The page program inherits the switch, and the launcher's log says why.
        LetTheEngineStartAsRoot();
        DebugLogText(QStringLiteral("网页程序: ") + program);
        return new TWebPageProcess(program, parent);
    }
    WebViewFactory factory = TWebViewModule::Instance().Factory();
    return factory != nullptr ? factory(parent) : nullptr;
}

TWebViewModule& TWebViewModule::Instance()
{
    static TWebViewModule module;
    return module;
}

void TWebViewModule::PrepareApplication()
{
    // The engine inside the launcher needs the shared GL context, asked for before the application object
    // exists: wherever the page program will not draw the page, also when it is missing on X11.
    if (InProcessAsked() || !ExpectX11() || !PageProgramBeside()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
}

WebViewFactory TWebViewModule::Factory()
{
    if (tried_) {
        return factory_;
    }
    tried_ = true;
    LetTheEngineStartAsRoot();
    QStringList reasons;
    for (const QString& candidate : ModuleCandidates()) {
        if (!QFileInfo::exists(candidate)) {
            reasons.append(candidate + QStringLiteral(": 不存在"));
            continue;
        }
        // The library stays loaded for the rest of the process: views live until the window goes.
        QLibrary library(candidate);
        auto symbol = library.resolve(kWebViewFactoryName);
        if (symbol == nullptr) {
            reasons.append(library.errorString());
            continue;
        }
        factory_ = reinterpret_cast<WebViewFactory>(symbol);
        DebugLogText(QStringLiteral("网页模块已载入: ") + candidate);
        return factory_;
    }
    DebugLogText(QStringLiteral("网页模块载入失败: ") + reasons.join(QStringLiteral("; ")));
    return nullptr;
}
