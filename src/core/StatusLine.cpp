/*
 * Writes each message to the debug log and then to every status label of the window, if there is
 * one. Both print methods turn a number into an optional colour and end in Show.
 */
#include "core/StatusLine.h"

#include "core/MainView.h"
#include "core/ViewLink.h"
#include "net/QtDebugLog.h"

namespace {

// nullptr stands for "leave the colour alone": kind 1 gives red, while -1 or 3 gives nullptr.
const TColor* ColorOf(int kind)
{
    static const TColor colors[] = {kColorGreen, kColorRed, kColorYellow};
    return kind >= 0 && kind < 3 ? &colors[kind] : nullptr;
}

} // namespace

void TStatusLine::Print(TStatusLevel level, const QString& text)
{
    PrintKind(static_cast<int>(level), text);
}

void TStatusLine::PrintKind(int kind, const QString& text)
{
    Show(text, ColorOf(kind));
}

void TStatusLine::Show(const QString& text, const std::uint32_t* color)
{
    DebugLogText(QStringLiteral("Print ") + text);
    IMainView* view = view_.View();
    if (view == nullptr) {
        return;
    }
    for (int i = 0; i < view->StatusLabelCount(); ++i) {
        if (color != nullptr) {
            view->SetStatusLabelColor(i, *color);
        }
        view->SetStatusLabelText(i, text);
    }
}
