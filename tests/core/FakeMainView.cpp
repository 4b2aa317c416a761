/*
 * Keeps the server tree and the window as plain data: what the controller sets is stored for a
 * test to read, and a player's answers come from fields the test filled beforehand. Nodes are
 * owned from the roots down, and handles are raw pointers to them. A wrong index into the
 * resolution boxes throws, because at() checks it.
 */
#include "core/FakeMainView.h"

#include <functional>

// Destroying the roots frees the whole tree, so earlier handles are dead from here on and the
// selection must not keep one.
void FakeServerTree::Clear()
{
    roots.clear();
    selected = nullptr;
}

TreeNodeHandle FakeServerTree::TopLevelNode(int index) const
{
    return index >= 0 && index < TopLevelCount() ? roots.at(static_cast<size_t>(index)).get() : nullptr;
}

TreeNodeHandle FakeServerTree::AddTopLevel(const QString& text, int imageIndex)
{
    auto node = std::make_unique<Node>();
    node->text = text;
    node->image = imageIndex;
    roots.push_back(std::move(node));
    return roots.back().get();
}

TreeNodeHandle FakeServerTree::AddChild(TreeNodeHandle parent, const QString& text, TServerItem* data, int imageIndex)
{
    auto node = std::make_unique<Node>();
    node->text = text;
    node->data = data;
    node->image = imageIndex;
    node->parent = AsNode(parent);
    AsNode(parent)->children.push_back(std::move(node));
    return AsNode(parent)->children.back().get();
}

// Depth first, each parent before its children, whether or not the tree was expanded: A with a1
// and a2, then B, gives A, a1, a2, B, and NodeAt(3) is B.
std::vector<FakeServerTree::Node*> FakeServerTree::DisplayOrder() const
{
    std::vector<Node*> order;
    const std::function<void(const std::vector<std::unique_ptr<Node>>&)> walk = [&](const auto& nodes) {
        for (const auto& node : nodes) {
            order.push_back(node.get());
            walk(node->children);
        }
    };
    walk(roots);
    return order;
}

TreeNodeHandle FakeServerTree::NodeAt(int displayPosition) const
{
    const auto order = DisplayOrder();
    return displayPosition >= 0 && displayPosition < static_cast<int>(order.size())
               ? order.at(static_cast<size_t>(displayPosition))
               : nullptr;
}

FakeServerTree::Node* FakeServerTree::Find(const QString& text) const
{
    for (Node* node : DisplayOrder()) {
        if (node->text == text) {
            return node;
        }
    }
    return nullptr;
}

void FakeServerTree::Select(TreeNodeHandle node)
{
    // A refusal keeps the old selection. An accepted node is selected before the controller is
    // told, so its handler already finds the new state.
    if (controller != nullptr && !controller->AllowTreeChange()) {
        ++refusedSelections;
        return;
    }
    selected = AsNode(node);
    if (controller != nullptr) {
        controller->TreeChangeNode(node);
    }
}

void FakeMainView::SetResolutionItems(int index, const QStringList& items)
{
    resolutionBoxes.at(index).items = items;
    // The old index referred to the replaced list.
    resolutionBoxes.at(index).selected = -1;
}

QString FakeMainView::ResolutionText(int index) const
{
    const ResolutionBox& box = resolutionBoxes.at(index);
    return box.selected >= 0 && box.selected < box.items.size() ? box.items.at(box.selected) : QString();
}

void FakeMainView::ToggleResolutionDropDown(int index)
{
    resolutionBoxes.at(index).dropped = !resolutionBoxes.at(index).dropped;
}

bool FakeMainView::ExecSettingsDialog(TClientSettings& settings)
{
    dialogsShown << QStringLiteral("Settings");
    return settingsDialog ? settingsDialog(settings) : false;
}

bool FakeMainView::ShowRegisterDialog(TServerInfo& serverInfo)
{
    if (!ShowDialog(QStringLiteral("Register"))) {
        return false;
    }
    // Set only for a dialog that was shown, and pointing to the caller's object, not to a copy.
    registerModel = &serverInfo;
    return true;
}

bool FakeMainView::ShowDialog(const QString& name)
{
    if (!hasAccountDialogs) {
        return false;
    }
    dialogsShown << name;
    return true;
}

bool FakeMainView::AskYesNo(const QString& caption, const QString& text)
{
    questions << caption + u'|' + text;
    return answerYes;
}
