#include "ui/WebViewModule.h"

#include "net/QtDebugLog.h"
#include "platform/Folders.h"
#include "platform/SuperUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

QStringList ModuleCandidates()
{
    return {QDir(QString::fromStdString(platform::ExecutableFolder()))
                .filePath(QStringLiteral(LAUNCHER_WEBVIEW_MODULE_NAME))};
}

// The web engine's sandbox refuses to start for root, and the engine then ends the whole process without a
// window or a word. Operators often try the launcher as root: the page then runs without that sandbox, and
// the log says so. It must be decided before the engine starts, which is when the first view is made.
void AllowTheEngineToStartAsRoot()
{
    static const char kSandboxSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";
    if (!platform::RunsAsSuperUser() || qEnvironmentVariableIsSet(kSandboxSwitch)) {
        return;
    }
    qputenv(kSandboxSwitch, "1");
    DebugLogText(QStringLiteral("以 root 身份运行: 网页引擎的沙箱不能在 root 下启动, 网页在沙箱之外显示"));
}

} // namespace

TWebViewModule& TWebViewModule::Instance()
{
    static TWebViewModule module;
    return module;
}

void TWebViewModule::PrepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebViewFactory TWebViewModule::Factory()
{
    if (tried_) {
        return factory_;
    }
    tried_ = true;
    AllowTheEngineToStartAsRoot();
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
