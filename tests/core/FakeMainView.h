/*
 * Stands in for the launcher's main window and its server tree, so the controller can run without
 * widgets. The controller's calls end up in plain public fields that tests read afterwards; other
 * fields are set by the test beforehand and decide which controls exist and how dialogs are
 * answered. The numbers of labels, resolution boxes, web pages, buttons and bars are the sizes of
 * vectors, so a test gives the window a control by resizing one. ControllerTest::Start makes a new
 * view each time, so such changes have to follow it.
 */
#pragma once

#include "core/ClientApp.h"
#include "core/ClientSettings.h"
#include "core/MainView.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A server tree in memory that behaves as the window's tree does towards the controller: selection asks
// the controller first and reports an accepted change to it.
class FakeServerTree : public IServerTreeView
{
public:
    // A node owns its children, while parent and data are plain pointers that own nothing. Nodes
    // sit behind unique_ptr, so their addresses hold when a vector grows and a Node* can serve as
    // the tree's handle.
    struct Node
    {
        QString text;
        TServerItem* data = nullptr;
        int image = -1;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    // Counts depth instead of setting a flag, so nested updates work; a value other than 0
    // afterwards means that a begin and an end did not pair up.
    void BeginUpdate() override { ++updateDepth; }
    void EndUpdate() override { --updateDepth; }
    void Clear() override;
    int ImageCount() const override { return images; }
    // Counts the nodes of all levels that DisplayOrder() lists, whereas TopLevelCount() looks at
    // the roots alone.
    int NodeCount() const override { return static_cast<int>(DisplayOrder().size()); }
    int TopLevelCount() const override { return static_cast<int>(roots.size()); }
    TreeNodeHandle TopLevelNode(int index) const override;
    QString NodeText(TreeNodeHandle node) const override { return AsNode(node)->text; }
    TServerItem* NodeData(TreeNodeHandle node) const override { return AsNode(node)->data; }
    TreeNodeHandle AddTopLevel(const QString& text, int imageIndex) override;
    TreeNodeHandle AddChild(TreeNodeHandle parent, const QString& text, TServerItem* data, int imageIndex) override;
    void ExpandAll() override { expanded = true; }
    TreeNodeHandle NodeAt(int displayPosition) const override;
    void Select(TreeNodeHandle node) override;

    std::vector<Node*> DisplayOrder() const;
    // The node whose text is given, or nullptr.
    Node* Find(const QString& text) const;
    // The cast checks nothing: the handle must come from this tree, and NodeText and NodeData
    // dereference the result at once, so they need one that is not null.
    static Node* AsNode(TreeNodeHandle node) { return static_cast<Node*>(node); }

    // Not owned. ControllerTest::Start sets it before handing the view to the controller, so a
    // selection made during that call already finds it.
    TuClientApp* controller = nullptr;
    std::vector<std::unique_ptr<Node>> roots;
    int images = 0;
    int updateDepth = 0;
    bool expanded = false;
    Node* selected = nullptr;
    int refusedSelections = 0;
};

// The main window as the controller sees it, recording what the controller does to it.
class FakeMainView : public IMainView
{
public:
    struct StatusLabel
    {
        QString text;
        TColor color = 0;
    };
    struct ResolutionBox
    {
        QStringList items;
        // -1 until something is selected; SelectResolution stores the given index without
        // comparing it with items.
        int selected = -1;
        bool dropped = false;
    };
    struct WebPage
    {
        bool prepared = false;
        QStringList visited;
    };
    struct UrlButton
    {
        QString address;
        // Empty until the controller first enables or disables the button, so a test can tell an
        // untouched button from a disabled one.
        std::optional<bool> enabled;
    };

    // Set by hand and not derived from the vectors, so adding labels or buttons leaves it as it
    // is.
    int ComponentCount() const override { return components; }
    int StatusLabelCount() const override { return static_cast<int>(statusLabels.size()); }
    // at() throws std::out_of_range for a label that does not exist: with the single label
    // ControllerTest::Start sets up, index 0 works and index 1 throws.
    void SetStatusLabelColor(int index, TColor color) override { statusLabels.at(index).color = color; }
    void SetStatusLabelText(int index, const QString& text) override
    {
        // Comes before the history entry, so a bad index throws and leaves no trace there. The
        // history is shared by all labels and keeps neither index nor color.
        statusLabels.at(index).text = text;
        statusHistory << text;
    }
    // Without hasTree the controller gets null, as from a window with no server list, although the
    // tree member still exists.
    IServerTreeView* ServerTree() override { return hasTree ? &tree : nullptr; }
    int ResolutionComboboxCount() const override { return static_cast<int>(resolutionBoxes.size()); }
    void SetResolutionItems(int index, const QStringList& items) override;
    void SelectResolution(int index, int item) override { resolutionBoxes.at(index).selected = item; }
    // The text of the selected item.
    QString ResolutionText(int index) const;
    void ToggleResolutionDropDown(int index) override;
    int WebPageCount() const override { return static_cast<int>(webPages.size()); }
    void PrepareWebPage(int index) override { webPages.at(index).prepared = true; }
    void NavigateWebPage(int index, const QString& address) override { webPages.at(index).visited << address; }
    int UrlButtonCount() const override { return static_cast<int>(urlButtons.size()); }
    QString UrlButtonAddress(int index) const override { return urlButtons.at(index).address; }
    void EnableUrlButton(int index, bool enable) override { urlButtons.at(index).enabled = enable; }
    void SetActionButtonsEnabled(bool enable) override { actionButtonsEnabled = enable; }
    // An empty optional means the window has no account edit; an edit holding an empty text still
    // counts as present. AccountText() gives an empty string in both cases.
    bool HasAccountEdit() const override { return accountEdit.has_value(); }
    QString AccountText() const override { return accountEdit.value_or(QString()); }
    // Also brings the edit into being: after this call HasAccountEdit() is true even if the window
    // had none.
    void SetAccountText(const QString& text) override { accountEdit = text; }
    bool HasPasswordEdit() const override { return passwordEdit.has_value(); }
    QString PasswordText() const override { return passwordEdit.value_or(QString()); }
    bool ExecSettingsDialog(TClientSettings& settings) override;
    bool ShowRegisterDialog(TServerInfo& serverInfo) override;
    bool ShowChangePasswordDialog() override { return ShowDialog(QStringLiteral("ChangePassword")); }
    bool ShowGetBackPasswordDialog() override { return ShowDialog(QStringLiteral("GetBackPassword")); }
    void ShowAccountReply(int ident, int recog) override { accountReplies.emplace_back(ident, recog); }
    bool AskYesNo(const QString& caption, const QString& text) override;
    void OpenInBrowser(const QUrl& address) override { browserOpened << address; }
    // Only counted, so the test keeps running and can look at the controller after it asked to
    // close.
    void CloseApplication() override { ++closeRequests; }
    int ProgressBarCount(ProgressBarKind kind) const override { return static_cast<int>(Bars(kind).size()); }
    ProgressBarState ProgressBar(ProgressBarKind kind, int index) const override { return Bars(kind).at(index); }
    void SetProgressBar(ProgressBarKind kind, int index, const ProgressBarState& state) override
    {
        // Replaces the whole state, so just the latest one can be read; a test that wants to see a
        // bar midway has to sample it while events are processed, for example with a timer.
        Bars(kind).at(index) = state;
    }

    // The update window: counted; without one the caller waits for the worker itself.
    bool RunUpgradeWindow(TUpgradeSession&, QThread&) override
    {
        ++upgradeWindows;
        return false;
    }

    // The game start.
    void ShowErrorMessage(const QString& caption, const QString& text) override
    {
        errorMessages << caption + QStringLiteral(": ") + text;
    }
    // Hides and shows are counted apart, so a window that was hidden and came back differs from
    // one that was never hidden.
    void HideWindow() override { ++hideRequests; }
    void ShowWindow() override { ++showRequests; }

    int components = 0;
    std::vector<StatusLabel> statusLabels;
    // Every text shown on a status label, in order.
    QStringList statusHistory;
    bool hasTree = true;
    FakeServerTree tree;
    std::vector<ResolutionBox> resolutionBoxes;
    std::vector<WebPage> webPages;
    std::vector<UrlButton> urlButtons;
    std::optional<bool> actionButtonsEnabled;
    std::optional<QString> accountEdit;
    std::optional<QString> passwordEdit;
    // The player's part in the settings dialog: changes the settings and answers OK (true) or Cancel.
    std::function<bool(TClientSettings&)> settingsDialog;
    // Account dialogs the window has.
    bool hasAccountDialogs = false;
    QStringList dialogsShown;
    TServerInfo* registerModel = nullptr;
    std::vector<std::pair<int, int>> accountReplies;
    bool answerYes = false;
    QStringList questions;
    QList<QUrl> browserOpened;
    int closeRequests = 0;
    int upgradeWindows = 0;
    // Both kinds start empty, which means a window without progress bars.
    std::vector<ProgressBarState> currentBars;
    std::vector<ProgressBarState> allBars;
    // "caption: text" of every error message box.
    QStringList errorMessages;
    int hideRequests = 0;
    int showRequests = 0;

private:
    bool ShowDialog(const QString& name);
    // Two overloads, since SetProgressBar has to write into the vector while the const queries may
    // only read it. Every kind other than Current goes to allBars.
    std::vector<ProgressBarState>& Bars(ProgressBarKind kind)
    {
        return kind == ProgressBarKind::Current ? currentBars : allBars;
    }
    const std::vector<ProgressBarState>& Bars(ProgressBarKind kind) const
    {
        return kind == ProgressBarKind::Current ? currentBars : allBars;
    }
};
