#pragma once

#include "ui/SkinControl.h"

#include <QLabel>

// A text on the skin: transparent, not sized to its text, plain text only. Dragging it moves the
// window.
class TuLable : public QLabel, public SkinControl
{
    Q_OBJECT

public:
    explicit TuLable(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuLable"; }

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplyAlignment();

    Qt::Alignment horizontal_ = Qt::AlignLeft;
    Qt::Alignment vertical_ = Qt::AlignTop;
    bool autoSize_ = false;
};

// The status line: a label the controller writes.
class TuInfLable : public TuLable
{
    Q_OBJECT

public:
    using TuLable::TuLable;
    const char* SkinClassName() const override { return "TuInfLable"; }
};
