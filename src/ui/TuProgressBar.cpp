/*
 * Draws a progress bar from a range, a position and a state colour, or a running block in marquee
 * mode. The setters and property handlers store values and ask for a repaint; paintEvent then
 * takes the rectangle from BarRect and the colour from StateColor. In marquee mode a timer
 * advances an offset, which BarRect uses instead of the position. The range is kept in order when
 * a bound is set, while the position is stored as given and limited only when drawn.
 */
#include "ui/TuProgressBar.h"

#include "ui/NameTable.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Min, Max and Position: any 64-bit number.
bool SetNumber(TuW7ProgressBar& bar, const ComponentValue& value, void (TuW7ProgressBar::*set)(qint64))
{
    // The setter comes in as a member pointer, so the three properties share this check and still
    // get the range rules and the repaint of the public setters.
    auto number = SkinInteger(value);
    if (!number) {
        return false;
    }
    (bar.*set)(*number);
    return true;
}

// BackgroundColor and Transparent: what the bar is drawn over.
template <typename Field>
bool SetLook(TuW7ProgressBar& bar, Field& field, const std::optional<Field>& value)
{
    if (!value) {
        return false;
    }
    field = *value;
    bar.update();
    return true;
}

} // namespace

TuW7ProgressBar::TuW7ProgressBar(QWidget* parent) : QWidget(parent), SkinControl(this)
{
    marqueeTimer_.setInterval(30);
    connect(&marqueeTimer_, &QTimer::timeout, this, [this] {
        // The offset wraps after the width plus a quarter, about the length of the block, so the
        // block leaves at the right before it enters again at the left. At a width of 200 it runs
        // below 250. The max keeps the modulo from dividing by zero when the widget has no width.
        marqueeOffset_ = (marqueeOffset_ + 4) % std::max(1, width() + width() / 4);
        update();
    });
}

// The bound set last wins. On the range 0 to 100, SetMin(150) moves the maximum along to 150; that
// empty range draws no bar until a larger maximum is set.
void TuW7ProgressBar::SetMin(qint64 value)
{
    min_ = value;
    if (max_ < min_) {
        max_ = min_;
    }
    update();
}

// The mirror of SetMin: on the range 0 to 100, SetMax(-5) pulls the minimum down to -5 as well.
void TuW7ProgressBar::SetMax(qint64 value)
{
    max_ = value;
    if (min_ > max_) {
        min_ = max_;
    }
    update();
}

// The position is not clamped, so one that arrives before its maximum is not lost: 500 on a range
// of 0 to 100 draws a full bar, and a half bar once the maximum becomes 1000.
void TuW7ProgressBar::SetPosition(qint64 value)
{
    position_ = value;
    update();
}

// The offset is not reset, so a marquee switched on again goes on from where its block stopped.
void TuW7ProgressBar::SetMarquee(bool on)
{
    marquee_ = on;
    if (on) {
        marqueeTimer_.start();
    } else {
        marqueeTimer_.stop();
    }
    update();
}

void TuW7ProgressBar::SetColors(BarColor colors)
{
    colors_ = colors;
    update();
}

QColor TuW7ProgressBar::StateColor() const
{
    switch (colors_) {
    case BarColor::Error:
        return QColor(0xDA, 0x26, 0x26);
    case BarColor::Paused:
        return QColor(0xDA, 0xCB, 0x26);
    case BarColor::Normal:
        break;
    }
    return QColor(0x06, 0xB0, 0x25);
}

QRect TuW7ProgressBar::BarRect() const
{
    // One pixel on each side stays free for the frame. A widget only 2 pixels wide or high has no
    // inside left and gets no bar.
    QRect inner = rect().adjusted(1, 1, -1, -1);
    if (inner.isEmpty()) {
        return {};
    }
    if (marquee_) {
        // At a widget width of 200 the inside is 198 and the block 49 pixels. At offset 0 the
        // block lies wholly left of the inside; the intersection cuts off whatever sticks out at
        // either end.
        int block = std::max(1, inner.width() / 4);
        return QRect(inner.left() + marqueeOffset_ - block, inner.top(), block, inner.height()).intersected(inner);
    }
    // This also guards the division below, which needs a maximum above the minimum.
    if (max_ <= min_ || position_ <= min_) {
        return {};
    }
    // 64-bit positions: the fraction is taken in floating point, which is exact enough for pixels.
    double fraction =
        position_ >= max_ ? 1.0 : static_cast<double>(position_ - min_) / static_cast<double>(max_ - min_);
    // Adding 0.5 rounds to the nearest pixel: half of an inside of 101 pixels is 50.5 and fills
    // 51. A very small fraction rounds to no width, which paintEvent treats as no bar.
    int filled = static_cast<int>(fraction * inner.width() + 0.5);
    return QRect(inner.left(), inner.top(), filled, inner.height());
}

bool TuW7ProgressBar::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuW7ProgressBar> kProperties(
        {
            {"Min", [](TuW7ProgressBar& self,
                       const ComponentValue& value) { return SetNumber(self, value, &TuW7ProgressBar::SetMin); }},
            {"Max", [](TuW7ProgressBar& self,
                       const ComponentValue& value) { return SetNumber(self, value, &TuW7ProgressBar::SetMax); }},
            {"Position",
             [](TuW7ProgressBar& self, const ComponentValue& value) {
                 return SetNumber(self, value, &TuW7ProgressBar::SetPosition);
             }},
            {"BackgroundColor",
             [](TuW7ProgressBar& self, const ComponentValue& value) {
                 return SetLook(self, self.background_, SkinColor(value));
             }},
            {"Transparent",
             [](TuW7ProgressBar& self, const ComponentValue& value) {
                 return SetLook(self, self.transparent_, SkinBool(value));
             }},
            {"Style",
             [](TuW7ProgressBar& self, const ComponentValue& value) {
                 auto style = SkinIdent(value);
                 if (!style) {
                     return false;
                 }
                 // Any identifier is accepted: one containing Marquee starts the running block,
                 // and any other goes back to drawing the position.
                 self.SetMarquee(style->contains(QLatin1String("Marquee"), Qt::CaseInsensitive));
                 return true;
             }},
            {"Colors",
             [](TuW7ProgressBar& self, const ComponentValue& value) {
                 // An identifier, or a set naming one state, like the W7 bar's colour choices.
                 QString names;
                 if (auto ident = SkinIdent(value)) {
                     names = *ident;
                 } else if (auto members = SkinSet(value)) {
                     names = members->join(QLatin1Char(','));
                 } else {
                     return false;
                 }
                 // The names are searched as parts of the joined text, with the error state first,
                 // so a set holding both Paused and Error shows red. Names that match nothing, and
                 // an empty set, give the normal colour.
                 if (names.contains(QLatin1String("Error"), Qt::CaseInsensitive) ||
                     names.contains(QLatin1String("Red"), Qt::CaseInsensitive)) {
                     self.SetColors(BarColor::Error);
                 } else if (names.contains(QLatin1String("Pause"), Qt::CaseInsensitive) ||
                            names.contains(QLatin1String("Yellow"), Qt::CaseInsensitive)) {
                     self.SetColors(BarColor::Paused);
                 } else {
                     self.SetColors(BarColor::Normal);
                 }
                 return true;
             }},
            {"Align", [](TuW7ProgressBar& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
        },
        {"Orientation", "Smooth", "Step", "MarqueeInterval", "MarqueeSpeed"});
    return kProperties.Set(*this, name, propertyValue);
}

void TuW7ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background comes before the early return below, so a bar at its minimum still shows its
    // empty trough.
    if (!transparent_ && background_.isValid()) {
        painter.fillRect(rect(), background_);
        painter.setPen(background_.darker(140));
        // The outline reaches one pen width beyond the rectangle's size, so the rectangle is made
        // one pixel smaller to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QRect bar = BarRect();
    if (bar.isEmpty()) {
        return;
    }
    QColor color = StateColor();
    QLinearGradient gloss(bar.topLeft(), bar.bottomLeft());
    gloss.setColorAt(0.0, color.lighter(160));
    // This stop and the next lie close together, which makes the sharp break near the middle that
    // looks like gloss.
    gloss.setColorAt(0.45, color.lighter(115));
    gloss.setColorAt(0.5, color);
    gloss.setColorAt(1.0, color.darker(110));
    painter.fillRect(bar, gloss);
}
