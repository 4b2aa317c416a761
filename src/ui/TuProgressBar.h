#pragma once

#include "ui/SkinControl.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

// A progress bar in the manner of the Windows 7 one: a glossy bar in the state colour (green normal,
// red error, yellow paused) over a background colour, or over nothing when transparent; the marquee
// style runs a block across while the length of the work is unknown. Positions are 64-bit, so files
// above 2 GiB report correctly.
class TuW7ProgressBar : public QWidget, public SkinControl
{
    Q_OBJECT

public:
    enum class BarColor
    {
        Normal,
        Error,
        Paused,
    };

    explicit TuW7ProgressBar(QWidget* parent = nullptr);

    qint64 Min() const { return min_; }
    qint64 Max() const { return max_; }
    qint64 Position() const { return position_; }
    void SetMin(qint64 value);
    void SetMax(qint64 value);
    void SetPosition(qint64 value);

    bool Marquee() const { return marquee_; }
    void SetMarquee(bool on);
    BarColor Colors() const { return colors_; }
    void SetColors(BarColor colors);
    const QColor& BackgroundColor() const { return background_; }
    bool Transparent() const { return transparent_; }

    // The filled part of the bar as drawn now.
    QRect BarRect() const;
    QColor StateColor() const;

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 min_ = 0;
    qint64 max_ = 100;
    qint64 position_ = 0;
    bool marquee_ = false;
    int marqueeOffset_ = 0;
    QTimer marqueeTimer_;
    BarColor colors_ = BarColor::Normal;
    QColor background_ = QColor(0xE6, 0xE6, 0xE6);
    bool transparent_ = false;
};

// The progress of the current file.
class TuCurProgressBar : public TuW7ProgressBar
{
    Q_OBJECT

public:
    using TuW7ProgressBar::TuW7ProgressBar;
    const char* SkinClassName() const override { return "TuCurProgressBar"; }
};

// The progress of the whole update.
class TuAllProgressBar : public TuW7ProgressBar
{
    Q_OBJECT

public:
    using TuW7ProgressBar::TuW7ProgressBar;
    const char* SkinClassName() const override { return "TuAllProgressBar"; }
};
