/*
 * Fills the server tree and turns a pick in the tree or the combobox into a login-server
 * connection. Each handler checks state_, disables the action buttons, passes the pick through
 * UsableServer, resolves a host that is not an IPv4 address and ends in Connect, which fills
 * selected_ and hands it on. state_ moves towards Closed and never back; a default selection that
 * comes up while Waiting is held in defaultPending_ until Open. The tree handlers also store the
 * picked position, from which the next fill selects.
 */
#include "core/ServerSelection.h"

#include "core/HostNames.h"
#include "core/LoginConnector.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "core/ViewLink.h"
#include "directory/ServerInfo.h"
#include "net/DateTimeText.h"
#include "net/QtDebugLog.h"

namespace {

const QString kChooseServer = QStringLiteral("请选择服务器...");

bool IsUsable(const TServerItem* server)
{
    return server != nullptr && !server->Host.isEmpty() && server->Port > 0;
}

// Srvid as a number. The local test servers have none (or a text): they count as no server id (0), while
// the connection itself still goes ahead.
int ServerIdOf(const TServerItem& server)
{
    bool ok = false;
    // " 12 " gives 12; an empty text, "12a" or a number too large for int is logged and gives 0.
    const int id = server.Srvid.trimmed().toInt(&ok, 10);
    if (!ok) {
        DebugLogText(QStringLiteral("Srvid(") + server.Srvid + QStringLiteral(") 不是数字"));
        return 0;
    }
    return id;
}

// Connect calls its step log unconditionally, and an empty std::function would throw, so callers
// without a log pass this.
void NoSteps(int) {}

} // namespace

TServerSelection::TServerSelection(const TViewLink& view, TSettingsStore& settings, TServerInfo& serverInfo,
                                   IStatusSink& status, ILoginConnector& connector)
    : view_(view), settings_(settings), serverInfo_(serverInfo), status_(status), connector_(connector)
{
    selected_.ServerId = 0;
}

IServerTreeView* TServerSelection::Tree() const
{
    IMainView* view = view_.View();
    return view != nullptr ? view->ServerTree() : nullptr;
}

void TServerSelection::DisableActionButtons() const
{
    if (IMainView* view = view_.View()) {
        view->SetActionButtonsEnabled(false);
    }
}

void TServerSelection::FillTree()
{
    DebugLogText(QStringLiteral("载入游戏列表-开始 ") + DateTimeText());
    if (IServerTreeView* tree = Tree()) {
        AddServersToTree(*tree);
        if (tree->NodeCount() == 0) {
            return;
        }
        // While start-up runs the tree refuses every selection; the default one then waits for the
        // selection to open instead of being lost.
        if (state_ == State::Open) {
            SelectDefaultServer();
        } else {
            defaultPending_ = state_ == State::Waiting;
        }
        DisableActionButtons();
    }
    DebugLogText(QStringLiteral("载入游戏列表-完成 ") + DateTimeText());
}

void TServerSelection::AddServersToTree(IServerTreeView& tree)
{
    tree.BeginUpdate();
    tree.Clear();
    const TServerList& servers = serverInfo_.ServerList;
    DebugLogText(QStringLiteral("%1  服务器列表 %2").arg(DateTimeText()).arg(servers.Count()));
    const int images = tree.ImageCount();
    const TServerItem* previous = nullptr;
    TreeNodeHandle groupNode = nullptr;
    for (int i = 0; i < servers.Count(); ++i) {
        TServerItem* server = servers.Items(i);
        DebugLogText(
            QStringLiteral("%1   %2  GroupName(%3) DisplayName(%4) StateText(%5)")
                .arg(DateTimeText(), QString::number(i), server->GroupName, server->DisplayName, server->StateText()));
        // Neighbours with exactly the same group name reuse the node without a search. Otherwise
        // the search ignores case and the first spelling stays: the groups Alpha, alpha, Beta,
        // ALPHA give two nodes, Alpha and Beta.
        if (previous == nullptr || groupNode == nullptr || previous->GroupName != server->GroupName) {
            groupNode = nullptr;
            for (int g = 0; g < tree.TopLevelCount() && groupNode == nullptr; ++g) {
                TreeNodeHandle candidate = tree.TopLevelNode(g);
                if (tree.NodeText(candidate).compare(server->GroupName, Qt::CaseInsensitive) == 0) {
                    groupNode = candidate;
                }
            }
            if (groupNode == nullptr) {
                groupNode = tree.AddTopLevel(server->GroupName, images > 0 ? 0 : -1);
            }
        }
        const int image = server->ImageIndex >= 0 && server->ImageIndex < images ? server->ImageIndex : -1;
        // The node gets a pointer to the list's own item, not a copy, and the handlers get it back
        // through NodeData; the item must live as long as the node.
        tree.AddChild(groupNode, server->DisplayName + server->StateText(), server, image);
        previous = server;
    }
    tree.ExpandAll();
    tree.EndUpdate();
}

void TServerSelection::Open()
{
    // An Open that comes after Close changes nothing, so a launcher that is ending cannot start to
    // connect again.
    if (state_ != State::Waiting) {
        return;
    }
    // Must come before SelectDefaultServer: AllowTreeChange() is false until then, and the tree
    // would refuse the selection.
    state_ = State::Open;
    if (defaultPending_) {
        defaultPending_ = false;
        SelectDefaultServer();
    }
}

void TServerSelection::Close()
{
    state_ = State::Closed;
    defaultPending_ = false;
}

void TServerSelection::SelectDefaultServer()
{
    IServerTreeView* tree = Tree();
    if (tree == nullptr || tree->NodeCount() == 0) {
        return;
    }
    int position = settings_.Settings().DefaultServer;
    DebugLogText(QStringLiteral("设置默认服务器 %1").arg(position));
    // Positions count groups too: a group with two servers, then one with a single server, make
    // nodes 1 to 5. A stored 3 selects NodeAt(2), the second server; 0 becomes 5, the last server.
    if (position == 0) {
        position = tree->NodeCount();
        DebugLogText(QStringLiteral("不存在默认服务器 %1").arg(position));
    }
    if (position < 1) {
        return;
    }
    if (TreeNodeHandle node = tree->NodeAt(position - 1)) {
        tree->Select(node);
    }
}

// The inverse of the lookup in SelectDefaultServer: the node at NodeAt(2) gives 3. A node that is
// not found gives 0, the same value as no stored default.
int TServerSelection::DisplayPositionOf(TreeNodeHandle node) const
{
    IServerTreeView* tree = Tree();
    if (tree == nullptr || node == nullptr) {
        return 0;
    }
    for (int i = 0; i < tree->NodeCount(); ++i) {
        if (tree->NodeAt(i) == node) {
            return i + 1;
        }
    }
    return 0;
}

TServerItem* TServerSelection::UsableServer(TServerItem* server)
{
    if (IsUsable(server)) {
        return server;
    }
    status_.Print(TStatusLevel::Notice, kChooseServer);
    return nullptr;
}

// The common end of all three handlers. index is the tree position, or -1 from the combobox. Steps
// 10 to 14 continue the numbering of TreeMouseDown, which logs 1 to 9 before this call and 15
// after it.
void TServerSelection::Connect(TServerItem& server, const QString& address, int index, const StepLog& step)
{
    server.Available = true;
    step(10);
    selected_.DisplayName = server.DisplayName;
    selected_.Key = server.Key;
    // A name that did not resolve goes as it is: the connection attempt then fails and says so.
    selected_.Address = address.isEmpty() ? server.Host : address;
    selected_.Port = server.Port;
    selected_.Index = index;
    step(11);
    selected_.ServerId = ServerIdOf(server);
    step(12);
    step(13);
    connector_.ConnectToServer(selected_);
    step(14);
}

void TServerSelection::TreeChangeNode(TreeNodeHandle node)
{
    if (state_ == State::Closed) {
        return;
    }
    DebugLogText(QStringLiteral("TreeChangeNode 1 "));
    DisableActionButtons();
    IServerTreeView* tree = Tree();
    TServerItem* server = UsableServer(tree != nullptr && node != nullptr ? tree->NodeData(node) : nullptr);
    if (server == nullptr) {
        return;
    }
    const QString address = IsIPv4Address(server->Host) ? server->Host : GetHostIP(server->Host);
    const int position = DisplayPositionOf(node);
    Connect(*server, address, position, NoSteps);
    // Reached only for a usable server, so a rejected pick keeps the earlier default. Only the
    // held settings change; nothing here writes the file.
    settings_.Settings().DefaultServer = position;
    DebugLogText(QStringLiteral("TreeChangeNode SrvID=%1  Index=%2").arg(selected_.ServerId).arg(position));
}

void TServerSelection::TreeMouseDown(TreeNodeHandle node)
{
    // Clicks on empty space do nothing; nor do clicks before the selection opens, since the tree refuses
    // the selection then and the click must not connect behind its back.
    if (node == nullptr || state_ != State::Open) {
        return;
    }
    // Nothing below tests whether the node is already selected, so clicking the selected server
    // connects again.
    const auto step = [](int number) { DebugLogText(QStringLiteral("TreeMouseDown %1 ").arg(number)); };
    step(1);
    DisableActionButtons();
    step(2);
    IServerTreeView* tree = Tree();
    TServerItem* listed = tree != nullptr ? tree->NodeData(node) : nullptr;
    step(3);
    TServerItem* server = UsableServer(listed);
    if (server == nullptr) {
        return;
    }
    step(4);
    const bool dotted = IsIPv4Address(server->Host);
    step(5);
    QString address = server->Host;
    if (!dotted) {
        // Steps 6 and 7 appear for host names only; a log that stops at 6 means that ResolveHost
        // has not returned.
        step(6);
        address = ResolveHost(server->Host);
        step(7);
    }
    step(8);
    DebugLogText(QStringLiteral("TreeMouseDown 9 ") + address);
    const int position = DisplayPositionOf(node);
    Connect(*server, address, position, step);
    settings_.Settings().DefaultServer = position;
    step(15);
    DebugLogText(QStringLiteral("TreeMouseDown SrvID=%1  Index=%2").arg(selected_.ServerId).arg(position));
}

void TServerSelection::ServerComboboxChange(TServerItem* chosen)
{
    if (state_ != State::Open) {
        return;
    }
    DisableActionButtons();
    TServerItem* server = UsableServer(chosen);
    if (server == nullptr) {
        return;
    }
    const QString address = IsIPv4Address(server->Host) ? server->Host : ResolveHost(server->Host);
    // The combobox has no tree position: -1 goes along, and the stored default server stays as it
    // is.
    Connect(*server, address, -1, NoSteps);
    DebugLogText(QStringLiteral("ServerComboboxChange %1").arg(selected_.ServerId));
}
