/*
 * Fits a tree widget to the skin and holds back selection changes that the window refuses.
 * Properties go to the font handling first, then those starting with "Images." to a table of their
 * own, and the rest to the main table. The image list properties store only a strip and a cell
 * size; SkinImages cuts the strip when called, so the skin may give them in any order. Mouse and
 * keyboard handling both ask ChangeAllowed, which permits everything while no filter is set.
 */
#include "ui/TuTreeView.h"

#include "ui/NameTable.h"
#include "ui/SkinPicture.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

// One edge of the image list's cells: 1 to 256 pixels.
bool SetImageEdge(const ComponentValue& value, void (QSize::*set)(int), QSize& size)
{
    auto pixels = SkinInt(value);
    // Zero must not get through: SkinImages divides by both edges.
    if (!pixels || *pixels < 1 || *pixels > 256) {
        return false;
    }
    (size.*set)(*pixels);
    return true;
}

} // namespace

TuTreeView::TuTreeView(QWidget* parent) : QTreeWidget(parent), SkinControl(this)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(19);
    // The selection keeps its active colours when the tree is not focused.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    // The colours were changed in a copy, so they reach the tree only with this call.
    setPalette(palette);
}

bool TuTreeView::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (SetFontProperty(name, propertyValue)) {
        return true;
    }
    if (StartsWithName(name, "Images.")) {
        // Seven is the length of "Images.", so Images.Width arrives as Width. The bare name Images
        // has no dot and goes on to the main table.
        return SetImageListProperty(name.substr(7), propertyValue);
    }
    static const SkinPropertyTable<TuTreeView> kProperties(
        {
            {"Color", [](TuTreeView& self,
                         const ComponentValue& value) { return self.SetColorProperty(value, QPalette::Base); }},
            {"Align", [](TuTreeView& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
            {"Indent",
             [](TuTreeView& self, const ComponentValue& value) {
                 auto indent = SkinInt(value);
                 // Zero is allowed and draws child nodes level with their parents.
                 if (!indent || *indent < 0 || *indent > 200) {
                     return false;
                 }
                 self.setIndentation(*indent);
                 return true;
             }},
        },
        // The platform tree's look and behaviour settings that this tree fixes itself, and its designed
        // node data (nodes come from the server list).
        {"ReadOnly", "HideSelection", "ShowRoot", "ShowLines", "ShowButtons", "BorderStyle", "RowSelect", "Images",
         "Items.NodeData", "Items.Data", "AutoExpand", "HotTrack", "ToolTips", "Ctl3D"});
    return kProperties.Set(*this, name, propertyValue);
}

bool TuTreeView::SetImageListProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuTreeView> kImageList(
        {
            {"Bitmap",
             [](TuTreeView& self, const ComponentValue& value) {
                 auto picture = PictureFromValue(value, "TuTreeView.Images.Bitmap");
                 // Without a picture the earlier strip stays in place.
                 if (!picture) {
                     return false;
                 }
                 self.imageStrip_ = picture->image;
                 return true;
             }},
            {"Width",
             [](TuTreeView& self, const ComponentValue& value) {
                 return SetImageEdge(value, &QSize::setWidth, self.imageSize_);
             }},
            {"Height",
             [](TuTreeView& self, const ComponentValue& value) {
                 return SetImageEdge(value, &QSize::setHeight, self.imageSize_);
             }},
        },
        // How the platform's image list keeps and draws its images: ours are pictures with alpha.
        {"BkColor", "BlendColor", "DrawingStyle", "ImageType", "Masked", "ColorDepth", "ShareImages", "AllocBy"});
    return kImageList.Set(*this, name, propertyValue);
}

// Integer division drops partial cells: a strip of 40 x 16 with cells of 16 x 16 has 40 / 16 = 2
// columns and 1 row, so it gives two images. Without a strip both counts are 0 and the list stays
// empty.
QList<QImage> TuTreeView::SkinImages() const
{
    QList<QImage> images;
    const int columns = imageStrip_.width() / imageSize_.width();
    const int rows = imageStrip_.height() / imageSize_.height();
    for (int row = 0; row < rows; ++row) {
        // The limit stands in the inner condition, so once it is reached the remaining rows add
        // nothing.
        for (int column = 0; column < columns && images.size() < kMaxSkinImages; ++column) {
            images.append(
                imageStrip_.copy(QRect(QPoint(column * imageSize_.width(), row * imageSize_.height()), imageSize_)));
        }
    }
    return images;
}

QItemSelectionModel::SelectionFlags TuTreeView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // A call without an event does not come from the player's input, so the program can still
    // select a node while the filter refuses changes.
    if (event != nullptr && !ChangeAllowed()) {
        return QItemSelectionModel::NoUpdate;
    }
    return QTreeWidget::selectionCommand(index, event);
}

// Qt asks here where a navigation key leads; answering with the current index makes the key go
// nowhere. The check in selectionCommand would not be enough, because it holds only the selection
// while the current node could still move.
QModelIndex TuTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (!ChangeAllowed()) {
        return currentIndex();
    }
    return QTreeWidget::moveCursor(cursorAction, modifiers);
}

void TuTreeView::mousePressEvent(QMouseEvent* event)
{
    if (ChangeAllowed()) {
        QTreeWidget::mousePressEvent(event);
    } else {
        // A refused press must not reach the tree, whose handler would change the current node. It
        // is accepted so that it does not travel on to the parent widget.
        event->accept();
    }
    // The signal also follows a refused press, so a receiver must not take it as a sign that the
    // selection changed. The position is in the coordinates of the tree's viewport, as itemAt
    // expects.
    emit MouseDown(event->button(), event->position().toPoint());
}
