#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QThread;
class QUrl;
class TServerItem;
class TUpgradeSession;
class TServerInfo;
struct TClientSettings;

// A platform colour value: red, green and blue in the low three bytes from low to high ($0000FF is red).
using TColor = std::uint32_t;
inline constexpr TColor kColorGreen = 0x00FF00;
inline constexpr TColor kColorRed = 0x0000FF;
inline constexpr TColor kColorYellow = 0x00FFFF;

// A node of the server tree as the window hands it out; nullptr is no node. Only the tree that gave it
// out can tell what it is.
using TreeNodeHandle = void*;

// The server tree of the main window. Node changes made here raise no change events; only Select does.
class IServerTreeView
{
public:
    virtual ~IServerTreeView() = default;

    // Stops and restarts repainting around a refill.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    // Number of images of the tree's image list (0 without one).
    virtual int ImageCount() const = 0;
    // All nodes, groups and servers.
    virtual int NodeCount() const = 0;
    virtual int TopLevelCount() const = 0;
    virtual TreeNodeHandle TopLevelNode(int index) const = 0;
    virtual QString NodeText(TreeNodeHandle node) const = 0;
    // The server a node stands for; nullptr for a group node.
    virtual TServerItem* NodeData(TreeNodeHandle node) const = 0;
    // New nodes go last among their siblings. An image index of -1 gives the node no image; otherwise it
    // is both the image and the selected image.
    virtual TreeNodeHandle AddTopLevel(const QString& text, int imageIndex) = 0;
    virtual TreeNodeHandle AddChild(TreeNodeHandle parent, const QString& text, TServerItem* data, int imageIndex) = 0;
    virtual void ExpandAll() = 0;
    // The node at a position among all nodes in display order (parents before their children), counted
    // from 0; nullptr beyond the last one.
    virtual TreeNodeHandle NodeAt(int displayPosition) const = 0;
    // Selects the node as the player would: the tree first asks IWindowEvents::AllowTreeChange and refuses
    // while start-up runs; an accepted change reaches IWindowEvents::TreeChangeNode.
    virtual void Select(TreeNodeHandle node) = 0;
};

// What the application controller needs of the main window; the window implements it and holds no logic
// of its own. Controls of one kind are numbered in the window's component order. Where the controller
// works on "the" control of a kind (the resolution combobox, the web page), it takes the last one: the
// window hands each of them to the controller in turn while it wires its controls, so the last one stays.
// Every call comes on the window's thread.
class IMainView
{
public:
    virtual ~IMainView() = default;

    // Number of components of the window (for the log).
    virtual int ComponentCount() const = 0;

    // Status labels.
    virtual int StatusLabelCount() const = 0;
    virtual void SetStatusLabelColor(int index, TColor color) = 0;
    virtual void SetStatusLabelText(int index, const QString& text) = 0;

    // The first server tree of the window; nullptr without one.
    virtual IServerTreeView* ServerTree() = 0;

    // Resolution comboboxes. SetResolutionItems replaces the items and selects none; selecting raises no
    // change event.
    virtual int ResolutionComboboxCount() const = 0;
    virtual void SetResolutionItems(int index, const QStringList& items) = 0;
    virtual void SelectResolution(int index, int item) = 0;
    virtual void ToggleResolutionDropDown(int index) = 0;

    // Web pages. PrepareWebPage makes a page silent (no script error dialogs) and refuses every request to
    // open a new window.
    virtual int WebPageCount() const = 0;
    virtual void PrepareWebPage(int index) = 0;
    virtual void NavigateWebPage(int index, const QString& address) = 0;

    // Address buttons.
    virtual int UrlButtonCount() const = 0;
    virtual QString UrlButtonAddress(int index) const = 0;
    virtual void EnableUrlButton(int index, bool enable) = 0;

    // Every start, register, change-password and recover-password button together.
    virtual void SetActionButtonsEnabled(bool enable) = 0;

    // The account and password edits, when the skin has them.
    virtual bool HasAccountEdit() const = 0;
    virtual QString AccountText() const = 0;
    virtual void SetAccountText(const QString& text) = 0;
    virtual bool HasPasswordEdit() const = 0;
    virtual QString PasswordText() const = 0;

    // Dialogs, each centred over the main window. The settings dialog fills itself from the settings,
    // shows modally and, when closed with OK, writes its controls back into them and answers true. The
    // account dialogs answer false when the window has no such dialog (yet): register is shown without
    // waiting and gets the launcher settings model, the password dialogs are modal.
    virtual bool ExecSettingsDialog(TClientSettings& settings) = 0;
    virtual bool ShowRegisterDialog(TServerInfo& serverInfo) = 0;
    virtual bool ShowChangePasswordDialog() = 0;
    virtual bool ShowGetBackPasswordDialog() = 0;
    // A login-server reply to an account request (identifiers 504 to 509), for the account dialogs.
    virtual void ShowAccountReply(int ident, int recog) = 0;

    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // Opens an http or https address in the system's browser.
    virtual void OpenInBrowser(const QUrl& address) = 0;
    // Ends the application (the message loop).
    virtual void CloseApplication() = 0;

    // The mod-package update window ("自动更新"): shows the session's progress, modally, until the worker has
    // ended or the player stops it; closing waits a moment for the worker. Answers false when there is no
    // such window.
    virtual bool RunUpgradeWindow(TUpgradeSession& session, QThread& worker) = 0;

    // Update progress bars: every TuCurProgressBar (the entry in progress) and every TuAllProgressBar
    // (entries done), numbered per kind. Positions are 64-bit.
    enum class ProgressBarKind
    {
        Current,
        All,
    };
    struct ProgressBarState
    {
        qint64 min = 0;
        qint64 max = 0;
        qint64 position = 0;
    };
    virtual int ProgressBarCount(ProgressBarKind kind) const = 0;
    virtual ProgressBarState ProgressBar(ProgressBarKind kind, int index) const = 0;
    virtual void SetProgressBar(ProgressBarKind kind, int index, const ProgressBarState& state) = 0;

    // The game start.
    // An error message box with the caption (the player's input errors).
    virtual void ShowErrorMessage(const QString& caption, const QString& text) = 0;
    // Hides the window: the launcher stays, unseen, while it serves the game clients it started.
    virtual void HideWindow() = 0;
    // Shows the hidden window again, in front.
    virtual void ShowWindow() = 0;
};
