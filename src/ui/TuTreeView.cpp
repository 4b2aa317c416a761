#include "ui/TuTreeView.h"

#include "ui/NameTable.h"

#include <QHeaderView>
#include <QMouseEvent>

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
    setPalette(palette);
}

bool TuTreeView::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (SetFontProperty(name, propertyValue)) {
        return true;
    }
    static const SkinPropertyTable<TuTreeView> kProperties(
        {
            {"Color", [](TuTreeView& self,
                         const ComponentValue& value) { return self.SetColorProperty(value, QPalette::Base); }},
            {"Align", [](TuTreeView& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
            {"Indent",
             [](TuTreeView& self, const ComponentValue& value) {
                 auto indent = SkinInt(value);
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

QItemSelectionModel::SelectionFlags TuTreeView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (event != nullptr && !ChangeAllowed()) {
        return QItemSelectionModel::NoUpdate;
    }
    return QTreeWidget::selectionCommand(index, event);
}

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
        event->accept();
    }
    emit MouseDown(event->button(), event->position().toPoint());
}
