#include "ui/WebViewModule.h"

#include "net/QtDebugLog.h"
#include "platform/Folders.h"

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
