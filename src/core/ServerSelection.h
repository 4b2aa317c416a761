#pragma once

#include "accounts/LoginServer.h"
#include "core/MainView.h"

#include <QString>

#include <functional>

class ILoginConnector;
class IStatusSink;
class TServerInfo;
class TServerItem;
class TSettingsStore;
class TViewLink;

// The player's choice of a login server: fills the server tree, selects the default server and connects
// to whatever the tree or the server combobox picks, all through one select-and-connect path.
//
// The default server. The settings file keeps, under "默认服务器", the 1-based position of the server node
// the player picked, counted among all nodes of the fully expanded tree (groups and servers) in display
// order; 0 means none. Filling the tree selects the node at that position, or the last node (always a
// server) when none is stored, so that what the tree handlers store is exactly what the next fill selects
// for the same server list. A position past the last node selects nothing. The number is the one earlier
// launchers selected by; they stored a position among siblings instead, so a file they wrote may point at
// another node once.
class TServerSelection
{
public:
    enum class State
    {
        Waiting, // start-up runs: the tree refuses selections and the default selection waits
        Open,    // the player chooses
        Closed,  // the launcher ends: nothing connects any more
    };

    TServerSelection(const TViewLink& view, TSettingsStore& settings, TServerInfo& serverInfo, IStatusSink& status,
                     ILoginConnector& connector);

    // Shows the server list in the tree, then selects the default server (at once when open, else when the
    // selection opens).
    void FillTree();
    // Start-up has done what must come before play: the tree takes selections, and the default server
    // waiting since the tree was filled is selected.
    void Open();
    // The launcher ends: no more selections, no more connections.
    void Close();
    State GetState() const { return state_; }
    bool AllowTreeChange() const { return state_ == State::Open; }

    // The tree's selection changed to the node.
    void TreeChangeNode(TreeNodeHandle node);
    // A mouse button went down over the tree, on the node (nullptr: on empty space).
    void TreeMouseDown(TreeNodeHandle node);
    // The server combobox's choice changed to the item carrying the server (nullptr: none).
    void ServerComboboxChange(TServerItem* chosen);

    // The login server picked last (server id 0 before any).
    const TLoginServer& Selected() const { return selected_; }

private:
    using StepLog = std::function<void(int step)>;

    void AddServersToTree(IServerTreeView& tree);
    void SelectDefaultServer();
    // The 1-based position of the node among all nodes in display order; 0 when the tree lacks it.
    int DisplayPositionOf(TreeNodeHandle node) const;
    // The server behind a choice, or nullptr after asking the player for a usable one.
    TServerItem* UsableServer(TServerItem* server);
    // Hands the server to the login-server connection; the step log marks the steps for the log.
    void Connect(TServerItem& server, const QString& address, int index, const StepLog& step);
    IServerTreeView* Tree() const;
    void DisableActionButtons() const;

    const TViewLink& view_;
    TSettingsStore& settings_;
    TServerInfo& serverInfo_;
    IStatusSink& status_;
    ILoginConnector& connector_;
    State state_ = State::Waiting;
    bool defaultPending_ = false;
    TLoginServer selected_;
};
