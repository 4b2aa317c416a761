#pragma once

#include "core/MainView.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QTreeWidgetItem;
class TuTreeView;

// Draws the server tree's texts in their state colours: groups yellow, servers green while available
// and red otherwise, read at every paint so that a server's state change shows at the next repaint.
class TServerTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text colour of a node; an invalid colour keeps the tree's own.
    static QColor NodeColor(const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The main window's server tree as the controller sees it: nodes are the tree's items, a server node
// carries its TServerItem. The tree's images are the skin's image list of the tree, or the launcher's own
// small group and server icons when the skin gives none.
class TServerTreeAdapter : public IServerTreeView
{
public:
    // allowChange: asked before Select changes the selection (the same rule as the player's input).
    TServerTreeAdapter(TuTreeView* tree, std::function<bool()> allowChange);

    TuTreeView* Tree() const { return tree_; }
    static TServerItem* ServerOf(const QTreeWidgetItem* item);

    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override;
    int ImageCount() const override { return static_cast<int>(images_.size()); }
    int NodeCount() const override;
    int TopLevelCount() const override;
    TreeNodeHandle TopLevelNode(int index) const override;
    QString NodeText(TreeNodeHandle node) const override;
    TServerItem* NodeData(TreeNodeHandle node) const override;
    TreeNodeHandle AddTopLevel(const QString& text, int imageIndex) override;
    TreeNodeHandle AddChild(TreeNodeHandle parent, const QString& text, TServerItem* data, int imageIndex) override;
    void ExpandAll() override;
    TreeNodeHandle NodeAt(int displayPosition) const override;
    void Select(TreeNodeHandle node) override;

private:
    void SetImage(QTreeWidgetItem* item, int imageIndex) const;

    QPointer<TuTreeView> tree_;
    QList<QIcon> images_;
    std::function<bool()> allowChange_;
};
