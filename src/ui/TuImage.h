#pragma once

#include "ui/SkinControl.h"
#include "ui/SkinPicture.h"

#include <QBuffer>
#include <QMovie>
#include <QWidget>

#include <memory>

// A picture on the skin (PNG with alpha, BMP, GIF, JPEG), with the platform image's layout options.
// A GIF animates. Dragging it moves the window.
class TuImage : public QWidget, public SkinControl
{
    Q_OBJECT

public:
    explicit TuImage(QWidget* parent = nullptr);
    ~TuImage() override;

    const char* SkinClassName() const override { return "TuImage"; }

    bool HasPicture() const { return !picture_.IsNull(); }
    // The picture as loaded (first frame for a GIF), alpha kept; what the window's layer draws.
    const QImage& PictureImage() const { return picture_.image; }
    // The frame shown now.
    QImage CurrentFrame() const;
    bool IsAnimating() const;
    void SetPicture(SkinPicture picture);

    bool Stretch() const { return stretch_; }
    bool Center() const { return center_; }
    bool Proportional() const { return proportional_; }
    // Where the picture is drawn inside the control.
    QRect DestRect() const;

    void SkinLoaded() override;

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StartAnimation();
    void StopAnimation();
    void ApplyAutoSize();

    SkinPicture picture_;
    QImage shown_; // the picture after the bitmap transparency step
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    std::unique_ptr<QBuffer> movieBuffer_;
    std::unique_ptr<QMovie> movie_;
};
