/*
 * Opens the micro-client channel and passes anti-cheat reports to it. StartListening hands the
 * manager its resource source before the manager starts, because the source is only set while
 * nothing listens yet. The channel still listens when no usable resource address exists; it then
 * serves no resources.
 */
#include "core/MicroClientChannel.h"

#include "deployment/DeploymentSettings.h"
#include "directory/ServerInfo.h"
#include "net/QtDebugLog.h"

#include <QUrl>

TMicroClientChannel::TMicroClientChannel(const TServerInfo& serverInfo, std::function<QString()> gameFolder,
                                         TDownLoaderOptions options)
    : serverInfo_(serverInfo), gameFolder_(std::move(gameFolder)), manager_(std::move(options))
{}

bool TMicroClientChannel::StartListening()
{
    if (!manager_.IsListening() && serverInfo_.EnabledMini) {
        const QUrl description(serverInfo_.MiniURL);
        // A bare "list.json" parses as a valid QUrl but is relative, so it is refused here and
        // logged.
        if (description.isValid() && !description.isRelative()) {
            manager_.SetResourceSource(description, gameFolder_());
            servesResources_ = true;
        } else {
            DebugLogText(QStringLiteral("微端模式没有有效的 MiniURL : ") + serverInfo_.MiniURL);
        }
    }
    return manager_.StartListening();
}

void TMicroClientChannel::ForwardAntiCheatReport(int kind)
{
    // Kind 0 selects the speed code; any other value, not just 1, goes out as the cheat code.
    manager_.Notify(kind == 0 ? deployment::kMiniSpeedReportCode : deployment::kMiniCheatReportCode);
}
