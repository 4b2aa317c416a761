/*
 * Shows a picture on the skin, with a colour key for bitmaps, layout flags and GIF playback.
 * SetPicture stops a running animation, stores the loaded picture and derives the still image from
 * it; SkinLoaded starts the movie when the format is GIF. A paint takes the movie's frame or the
 * still image from CurrentFrame and scales it into DestRect.
 */
#include "ui/TuImage.h"

#include "ui/NameTable.h"
#include "ui/WindowDrag.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

bool SetPictureProperty(TuImage& image, const ComponentValue& value)
{
    auto picture = PictureFromValue(value, "TuImage " + PrintableName(image.objectName().toStdString()) + ".Picture");
    if (!picture) {
        return false;
    }
    image.SetPicture(std::move(*picture));
    return true;
}

// One of the image's layout flags.
bool SetFlag(TuImage& image, bool& flag, const ComponentValue& value)
{
    auto given = SkinBool(value);
    if (!given) {
        return false;
    }
    // The reference is written only when the value fits, so a refused one leaves the flag alone.
    flag = *given;
    image.update();
    return true;
}

} // namespace

TuImage::TuImage(QWidget* parent) : QWidget(parent), SkinControl(this) {}

TuImage::~TuImage()
{
    StopAnimation();
}

QImage TuImage::CurrentFrame() const
{
    if (movie_ && movie_->state() == QMovie::Running) {
        QImage frame = movie_->currentImage();
        // A running movie may have no decoded frame yet; the still image then fills the gap.
        if (!frame.isNull()) {
            return frame;
        }
    }
    return shown_;
}

bool TuImage::IsAnimating() const
{
    return movie_ && movie_->state() == QMovie::Running;
}

void TuImage::SetPicture(SkinPicture picture)
{
    // CurrentFrame prefers a running movie, so the old animation would go on hiding the new
    // picture. A GIF set here stays still until SkinLoaded runs.
    StopAnimation();
    picture_ = std::move(picture);
    // Keying below changes only shown_; picture_ keeps the image as loaded, so turning Transparent
    // off later can bring the keyed pixels back.
    shown_ = picture_.image;
    if (transparent_ && picture_.format == ImageFormat::Bmp && !shown_.isNull()) {
        // A transparent bitmap sees through the colour of its bottom-left pixel.
        QImage keyed = shown_.convertToFormat(QImage::Format_ARGB32);
        QRgb key = keyed.pixel(0, keyed.height() - 1);
        for (int y = 0; y < keyed.height(); ++y) {
            // Reading the row as QRgb relies on the conversion to 32-bit ARGB above.
            auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x) {
                // The mask leaves out alpha, so 0xFFFF00FF and 0x00FF00FF count as equal. The
                // match is exact: a shade one step away stays visible.
                if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) {
                    line[x] = 0;
                }
            }
        }
        shown_ = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    ApplyAutoSize();
    update();
}

void TuImage::ApplyAutoSize()
{
    if (autoSize_ && !picture_.IsNull()) {
        resize(picture_.image.size());
    }
}

QRect TuImage::DestRect() const
{
    if (picture_.IsNull()) {
        return {};
    }
    int w = picture_.image.width();
    int h = picture_.image.height();
    int cw = width();
    int ch = height();
    // For a 200 by 100 picture in a 100 by 100 control, Proportional gives 100 by 50, Stretch
    // alone 100 by 100, and neither keeps 200 by 100. Proportional alone only shrinks; together
    // with Stretch it also enlarges.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            QSize fitted = QSize(w, h).scaled(cw, ch, Qt::KeepAspectRatio);
            w = fitted.width();
            h = fitted.height();
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect rect(0, 0, w, h);
    if (center_) {
        // The offset is negative for a picture larger than the control, so its middle shows: 200
        // wide in 100 starts at -50.
        rect.moveTo((cw - w) / 2, (ch - h) / 2);
    }
    return rect;
}

bool TuImage::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuImage> kProperties({
        {"Picture", SetPictureProperty},
        {"Picture.Data", SetPictureProperty},
        {"Stretch", [](TuImage& self, const ComponentValue& value) { return SetFlag(self, self.stretch_, value); }},
        {"Center", [](TuImage& self, const ComponentValue& value) { return SetFlag(self, self.center_, value); }},
        {"Proportional",
         [](TuImage& self, const ComponentValue& value) { return SetFlag(self, self.proportional_, value); }},
        {"Transparent",
         [](TuImage& self, const ComponentValue& value) {
             if (!SetFlag(self, self.transparent_, value)) {
                 return false;
             }
             // A bitmap's colour key is applied when the picture is set.
             if (!self.picture_.IsNull()) {
                 // SetPicture takes its argument by value, so handing it the member itself passes
                 // a copy.
                 self.SetPicture(self.picture_);
             }
             return true;
         }},
        {"AutoSize",
         [](TuImage& self, const ComponentValue& value) {
             if (!SetFlag(self, self.autoSize_, value)) {
                 return false;
             }
             self.ApplyAutoSize();
             return true;
         }},
        {"IncrementalDisplay",
         [](TuImage& self, const ComponentValue& value) {
             // The value is checked like the other flags but kept nowhere.
             bool unused = false;
             return SetFlag(self, unused, value);
         }},
        {"Align", [](TuImage& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
    });
    return kProperties.Set(*this, name, propertyValue);
}

void TuImage::SkinLoaded()
{
    if (picture_.format == ImageFormat::Gif) {
        StartAnimation();
    }
}

void TuImage::StartAnimation()
{
    StopAnimation();
    movieBuffer_ = std::make_unique<QBuffer>();
    movieBuffer_->setData(picture_.file);
    movieBuffer_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(movieBuffer_.get(), QByteArrayLiteral("gif"));
    // A single frame needs no movie. A count of 0 means Qt cannot tell the number beforehand, so
    // the movie is still played.
    if (!movie_->isValid() || movie_->frameCount() == 1) {
        StopAnimation();
        return;
    }
    connect(movie_.get(), &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    movie_->start();
}

void TuImage::StopAnimation()
{
    // The movie reads from the buffer, so it must be destroyed before the buffer.
    if (movie_) {
        movie_->stop();
        movie_.reset();
    }
    movieBuffer_.reset();
}

void TuImage::paintEvent(QPaintEvent*)
{
    QImage frame = CurrentFrame();
    if (frame.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(DestRect(), frame);
}

void TuImage::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    StartWindowDrag(this, event);
}
