#pragma once

#include "ui/SkinControl.h"

#include <QImage>
#include <QList>
#include <QTreeWidget>

#include <functional>

// The server tree: read-only, without root decoration, border or header; its selection stays visible
// when it loses the focus. The window decides whether a selection change is allowed.
//
// A skin may give the tree its own image list for the group and server nodes, as the image list
// component of the platform holds it: one picture with the images side by side (Images.Bitmap), cut
// into cells of Images.Width x Images.Height pixels (16 x 16 unless set), left to right and then top to
// bottom; a partial cell at the right or bottom edge is no image.
//   Images.Width = 16
//   Images.Bitmap = @picture('tree-icons.png')
class TuTreeView : public QTreeWidget, public SkinControl
{
    Q_OBJECT

public:
    // At most this many images are taken from a skin's image list.
    static constexpr int kMaxSkinImages = 256;

    explicit TuTreeView(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuTreeView"; }

    // The images of the skin's image list, in their order; empty when the skin gives none.
    QList<QImage> SkinImages() const;
    // The size of one image of that list.
    QSize SkinImageSize() const { return imageSize_; }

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
    // One "Images.*" property (name without the prefix).
    bool SetImageListProperty(std::string_view name, const ComponentValue& value);

    std::function<bool()> allowChange_;
    QImage imageStrip_;
    QSize imageSize_{16, 16};
};
