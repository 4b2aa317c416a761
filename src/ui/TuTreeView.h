#pragma once

#include "ui/SkinControl.h"

#include <QTreeWidget>

#include <functional>

// The server tree: read-only, without root decoration, border or header; its selection stays visible
// when it loses the focus. The window decides whether a selection change is allowed.
class TuTreeView : public QTreeWidget, public SkinControl
{
    Q_OBJECT

public:
    explicit TuTreeView(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuTreeView"; }

    // Asked before the player's input changes the selection; empty allows every change.
    void SetChangeFilter(std::function<bool()> allowChange) { allowChange_ = std::move(allowChange); }

signals:
    // A mouse button went down over the tree, after the tree's own handling.
    void MouseDown(Qt::MouseButton button, QPoint position);

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    QPalette::ColorRole FontColorRole() const override { return QPalette::Text; }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    bool ChangeAllowed() const { return !allowChange_ || allowChange_(); }

    std::function<bool()> allowChange_;
};
