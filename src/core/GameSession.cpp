/*
 * Starts game clients and settles what the launcher does afterwards. StartGame runs its checks,
 * launches the client and passes the process id to ClientStarted, which either ends the launcher
 * or hides its window and starts the timer. Each timer tick runs Look, which drops ended clients
 * and asks stay_ whether to wait on, show the window again or end. The shared state is clients_,
 * used for both the client limit and the stay, and staying_, which tells Look whether a decision
 * is still wanted.
 */
#include "core/GameSession.h"

#include "core/GameStart.h"
#include "core/MainView.h"
#include "core/MicroClients.h"
#include "core/StatusLine.h"
#include "core/ViewLink.h"
#include "net/QtDebugLog.h"

#include <QFileInfo>

#include <algorithm>

TGameSession::TGameSession(const TViewLink& view, IStatusSink& status, const TServerInfo& serverInfo,
                           TGameSessionParts parts, QObject* parent)
    : QObject(parent), view_(view), status_(status), serverInfo_(serverInfo), parts_(std::move(parts))
{
    lookTimer_.setInterval(kLookIntervalMs);
    connect(&lookTimer_, &QTimer::timeout, this, &TGameSession::Look);
}

void TGameSession::ShowError(const QString& text) const
{
    if (IMainView* view = view_.View()) {
        view->ShowErrorMessage(QStringLiteral("提示"), text);
    }
}

void TGameSession::StartGame(const TLoginServer& server, const TClientSettings& settings,
                             const AExecutableStructure& record, const QString& gameFolder)
{
    if (server.ServerId == 0) {
        ShowError(QStringLiteral("请先选择游戏区！"));
        return;
    }
    IMicroClients& channel = parts_.channel;
    // The channel is opened before the inputs are built, since they carry its port to the client.
    if (!channel.IsListening() && !channel.StartListening()) {
        status_.Print(TStatusLevel::Error, QStringLiteral("无法建立与客户端通信的信道！启动失败。"));
        return;
    }
    DebugLogText(QStringLiteral("开始启动游戏 "));
    if (!QFileInfo::exists(gameFolder + kGameProgramName)) {
        status_.Print(TStatusLevel::Error, QStringLiteral("客户端文件“%1”不存在，无法启动游戏").arg(kGameProgramName));
        return;
    }
    // Ended clients are dropped first so that they do not use up the limit: with MaxClient 2 and
    // two entries, one of them ended, the count falls to 1 and the start goes on. A MaxClient of 0
    // refuses every start.
    ReapEndedClients();
    if (RunningClientCount() >= serverInfo_.MaxClient) {
        ShowError(QStringLiteral("不可打开更多的客户端！"));
        return;
    }
    TGameStartInputs inputs{server, settings, serverInfo_, record, channel.Port()};
    inputs.MicroClientMode = serverInfo_.EnabledMini;
    if (inputs.MicroClientMode && !channel.ServesResources()) {
        // A micro-client that asks a launcher with nothing to serve would wait for resources forever: the
        // client starts as a full client instead, and the launcher ends as it does then.
        inputs.MicroClientMode = false;
        status_.Print(TStatusLevel::Notice, QStringLiteral("微端资源地址无效，将以完整客户端启动"));
    }
    const TGameStartResult result = StartGameClient(gameFolder, inputs);
    if (!result.Error.isEmpty()) {
        status_.Print(TStatusLevel::Error, result.Error);
        return;
    }
    ClientStarted(result.ProcessId, inputs.MicroClientMode);
}

void TGameSession::ClientStarted(std::int64_t processId, bool microClient)
{
    // Without micro-clients the launcher's work is done once the client runs.
    if (!microClient) {
        parts_.endApplication();
        return;
    }
    // In micro-client mode the launcher serves the client while it runs, out of the player's way.
    clients_.push_back(processId);
    stay_.ClientStarted(parts_.tick());
    staying_ = true;
    if (IMainView* view = view_.View()) {
        view->HideWindow();
    }
    lookTimer_.start();
}

void TGameSession::ReapEndedClients()
{
    std::erase_if(clients_, [this](std::int64_t processId) { return !parts_.clientRunning(processId); });
}

void TGameSession::Look()
{
    ReapEndedClients();
    // Once the window is back, the timer runs on only to drop ended clients and stops when none is
    // left; the next micro-client start sets it going again.
    if (!staying_) {
        if (clients_.empty()) {
            lookTimer_.stop();
        }
        return;
    }
    const int connected = parts_.channel.ConnectedClientCount();
    switch (stay_.Look(connected, RunningClientCount(), parts_.tick())) {
    case TMiniClientStay::Decision::Stay:
        return;
    case TMiniClientStay::Decision::ShowWindow:
        // The timer is left running here; the branch above stops it on a later look, once clients_
        // is empty.
        staying_ = false;
        DebugLogText(QStringLiteral("微端客户端未连接便已退出, 登陆器窗口重新显示"));
        if (IMainView* view = view_.View()) {
            view->ShowWindow();
        }
        return;
    case TMiniClientStay::Decision::End:
        // Cleared and stopped before endApplication, so that a further Look cannot reach this
        // decision a second time.
        staying_ = false;
        lookTimer_.stop();
        DebugLogText(QStringLiteral("微端客户端已全部退出, 登陆器结束"));
        parts_.endApplication();
        return;
    }
}
