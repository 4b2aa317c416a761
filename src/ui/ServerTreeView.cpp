/*
 * Shows groups and their servers in a tree widget for a controller that knows nodes only as opaque
 * handles. AddChild stores the server's address in the item as a number; ServerOf and the delegate
 * turn it back into a pointer, the delegate doing so while painting. The tree owns its items but
 * not the servers, so a server must outlive its node: clear the tree before freeing the servers.
 * Handles are plain item pointers and die with Clear.
 */
#include "ui/ServerTreeView.h"

#include "directory/ServerList.h"
#include "ui/TuTreeView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTreeWidgetItemIterator>

namespace {

// The item data slot that holds the server's address. AddChild writes it, and ServerOf and
// NodeColor read it; groups leave it unset, which reads back as 0 and so as nullptr.
constexpr int kServerRole = Qt::UserRole + 1;

// Red is the lowest byte, the reverse of the usual RGB order: 0x0000FF becomes (255, 0, 0). The
// byte above blue is dropped.
QColor FromPlatform(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The launcher's own image list, for a skin that gives the tree none: 0 a group, 1 an open server, 2 a
// busy one, 3 one under maintenance. Operators' server lists number their images against the list in use.
QList<QIcon> MakeTreeImages()
{
    QList<QIcon> icons;
    const auto draw = [](const std::function<void(QPainter&)>& paint) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        return QIcon(pixmap);
    };
    icons.append(draw([](QPainter& p) {
        QPainterPath folder;
        // Body and tab are two overlapping shapes; simplified() merges them into one outline, so
        // the pen draws no line where they meet.
        folder.addRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        folder.addRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
        p.fillPath(folder.simplified(), QColor(0xE8, 0xB9, 0x4A));
        p.setPen(QColor(0x8A, 0x62, 0x14));
        p.drawPath(folder.simplified());
    }));
    for (const QColor& colour : {QColor(0x4C, 0xD9, 0x64), QColor(0xF2, 0xA2, 0x2C), QColor(0x9A, 0x9A, 0x9A)}) {
        icons.append(draw([colour](QPainter& p) {
            QRadialGradient glow(QPointF(6.5, 6.5), 7);
            glow.setColorAt(0, colour.lighter(160));
            glow.setColorAt(1, colour);
            p.setBrush(glow);
            p.setPen(colour.darker(160));
            p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        }));
    }
    return icons;
}

QTreeWidgetItem* ItemOf(TreeNodeHandle node)
{
    return static_cast<QTreeWidgetItem*>(node);
}

} // namespace

// The level decides first: a node without a parent is a group and gets yellow without its data
// being looked at. A child without a server gives an invalid colour.
QColor TServerTreeDelegate::NodeColor(const QModelIndex& index)
{
    if (!index.parent().isValid()) {
        return FromPlatform(kColorYellow);
    }
    const auto* server = reinterpret_cast<const TServerItem*>(index.data(kServerRole).value<quintptr>());
    if (server == nullptr) {
        return {};
    }
    return FromPlatform(server->Available ? kColorGreen : kColorRed);
}

void TServerTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the option from the model, so the state colour has to be set after it.
    // HighlightedText is set too, otherwise a selected row would lose its state colour.
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor colour = NodeColor(index);
    if (colour.isValid()) {
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }
}

TServerTreeAdapter::TServerTreeAdapter(TuTreeView* tree, std::function<bool()> allowChange)
    : tree_(tree), allowChange_(std::move(allowChange))
{
    // A view does not take ownership of its delegate; the tree as parent is what frees it.
    tree_->setItemDelegate(new TServerTreeDelegate(tree_));
    // The skin's images are read once, here, so they must be loaded into the tree before the
    // adapter is created.
    const QList<QImage> skinImages = tree_->SkinImages();
    if (skinImages.isEmpty()) {
        images_ = MakeTreeImages();
        tree_->setIconSize(QSize(16, 16));
        return;
    }
    for (const QImage& image : skinImages) {
        images_.append(QIcon(QPixmap::fromImage(image)));
    }
    tree_->setIconSize(tree_->SkinImageSize());
}

TServerItem* TServerTreeAdapter::ServerOf(const QTreeWidgetItem* item)
{
    return item == nullptr ? nullptr : reinterpret_cast<TServerItem*>(item->data(0, kServerRole).value<quintptr>());
}

// This is an on/off switch and not a counter: with nested pairs, the first EndUpdate already turns
// painting back on.
void TServerTreeAdapter::BeginUpdate()
{
    tree_->setUpdatesEnabled(false);
}

void TServerTreeAdapter::EndUpdate()
{
    tree_->setUpdatesEnabled(true);
}

void TServerTreeAdapter::Clear()
{
    // Removing items can change the current item; blocking the tree's signals keeps listeners from
    // reacting to a half-emptied tree. The blocker restores the former state on return.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
}

int TServerTreeAdapter::NodeCount() const
{
    int count = 0;
    // The iterator walks children as well as groups, collapsed ones included, so the cost grows
    // with the tree.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        ++count;
    }
    return count;
}

int TServerTreeAdapter::TopLevelCount() const
{
    return tree_->topLevelItemCount();
}

TreeNodeHandle TServerTreeAdapter::TopLevelNode(int index) const
{
    return tree_->topLevelItem(index);
}

QString TServerTreeAdapter::NodeText(TreeNodeHandle node) const
{
    return node == nullptr ? QString() : ItemOf(node)->text(0);
}

TServerItem* TServerTreeAdapter::NodeData(TreeNodeHandle node) const
{
    return ServerOf(ItemOf(node));
}

// An index outside the list leaves the item without an icon: with four images, 0 to 3 are used,
// while -1 and 4 are passed over.
void TServerTreeAdapter::SetImage(QTreeWidgetItem* item, int imageIndex) const
{
    if (imageIndex >= 0 && imageIndex < images_.size()) {
        item->setIcon(0, images_[imageIndex]);
    }
}

TreeNodeHandle TServerTreeAdapter::AddTopLevel(const QString& text, int imageIndex)
{
    const QSignalBlocker blocker(tree_);
    // Passing the tree as parent both appends the item at the end and gives the tree ownership of
    // it.
    auto* item = new QTreeWidgetItem(tree_, QStringList{text});
    SetImage(item, imageIndex);
    return item;
}

TreeNodeHandle TServerTreeAdapter::AddChild(TreeNodeHandle parent, const QString& text, TServerItem* data,
                                            int imageIndex)
{
    const QSignalBlocker blocker(tree_);
    auto* item = new QTreeWidgetItem(ItemOf(parent), QStringList{text});
    item->setData(0, kServerRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    SetImage(item, imageIndex);
    return item;
}

void TServerTreeAdapter::ExpandAll()
{
    tree_->expandAll();
}

// Counts from 0, each group followed by its children, whether expanded or not. With group A
// holding two servers and then group B, position 0 is A, 1 and 2 are its servers and 3 is B. A
// negative position or one past the end gives nullptr.
TreeNodeHandle TServerTreeAdapter::NodeAt(int displayPosition) const
{
    int position = 0;
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it, ++position) {
        if (position == displayPosition) {
            return *it;
        }
    }
    return nullptr;
}

void TServerTreeAdapter::Select(TreeNodeHandle node)
{
    // An empty allowChange_ permits the change. Signals are not blocked here, unlike in Clear and
    // the Add methods, so listeners learn of the new current item.
    if (node == nullptr || (allowChange_ && !allowChange_())) {
        return;
    }
    tree_->setCurrentItem(ItemOf(node));
}
