#pragma once

#include "support/StatusKind.h"

#include <QString>

#include <cstdint>

class TViewLink;

// Where a part reports what the player should read: the one status line of the main window.
class IStatusSink
{
public:
    virtual void Print(TStatusLevel level, const QString& text) = 0;

protected:
    ~IStatusSink() = default;
};

// The status line: logs "Print <text>" and shows the text on every status label of the window, in the
// colour of its level. Without a window only the log line remains.
class TStatusLine final : public IStatusSink
{
public:
    explicit TStatusLine(const TViewLink& view) : view_(view) {}

    void Print(TStatusLevel level, const QString& text) override;
    // The kind as a number: 0 green, 1 red, 2 yellow; another number keeps the colour.
    void PrintKind(int kind, const QString& text);

private:
    void Show(const QString& text, const std::uint32_t* color);

    const TViewLink& view_;
};
