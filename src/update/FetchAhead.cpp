#include "update/FetchAhead.h"

#include "net/QtDebugLog.h"
#include "update/HttpUpdateTool.h"

#include <QDir>

#include <algorithm>

namespace {

// Letter case ignored: on the players' Windows systems two such names are one file, and checking once
// more than needed costs only a digest.
QString InstalledKey(const QString& path)
{
    return QDir::cleanPath(path).toLower();
}

} // namespace

TFetchAhead::TFetchAhead(TUpdateItems& entries, int parallel, MakeTool makeTool)
    : entries_(entries), parallel_(std::max(parallel, 1)), makeTool_(std::move(makeTool)),
      tools_(static_cast<std::size_t>(entries.Count()))
{}

// The tools' downloads still under way go with them, without a word.
TFetchAhead::~TFetchAhead() = default;

TUpdateTool* TFetchAhead::Take(int index)
{
    current_ = index;
    next_ = std::max(next_, index + 1);
    std::unique_ptr<TUpdateTool>& tool = tools_.at(static_cast<std::size_t>(index));
    if (!tool) {
        currentFetches_ = true;
        tool = makeTool_(*entries_.Items(index));
    } else {
        if (installed_.contains(InstalledKey(tool->GetTargetFile()))) {
            tool->ForgetAheadCheck();
        }
        const auto* http = dynamic_cast<const THttpUpdateTool*>(tool.get());
        currentFetches_ = !(http != nullptr && http->FetchedAhead()) && !tool->CheckedAheadCurrent();
    }
    Fill();
    return tool.get();
}

void TFetchAhead::EndTurn(int index)
{
    std::unique_ptr<TUpdateTool>& tool = tools_.at(static_cast<std::size_t>(index));
    if (tool) {
        for (const QString& file : std::as_const(tool->InstalledFiles)) {
            installed_.insert(InstalledKey(file));
        }
    }
    tool.reset();
    currentFetches_ = false;
}

int TFetchAhead::FetchesUnderWay() const
{
    int count = 0;
    for (int i = std::max(current_, 0); i < next_; ++i) {
        const auto* http = dynamic_cast<const THttpUpdateTool*>(tools_[static_cast<std::size_t>(i)].get());
        count += http != nullptr && http->FetchingAhead() ? 1 : 0;
    }
    return count;
}

void TFetchAhead::Fill()
{
    if (parallel_ <= 1) {
        return;
    }
    const int horizon = current_ + parallel_ * kAheadPerTransfer;
    while (next_ < entries_.Count() && next_ <= horizon && FetchesUnderWay() < parallel_ - (currentFetches_ ? 1 : 0)) {
        StartAhead(next_++);
    }
}

void TFetchAhead::StartAhead(int index)
{
    TUpdateItem& item = *entries_.Items(index);
    if (item.DownKind != TupDownKind::dkHttp) {
        return;
    }
    std::unique_ptr<TUpdateTool> tool;
    try {
        tool = makeTool_(item);
    } catch (const std::exception& error) {
        // Its turn makes it again and tells why it cannot.
        DebugLogText(QStringLiteral("预取跳过 %1: %2").arg(item.FileName, QString::fromStdString(error.what())));
        return;
    }
    auto* http = dynamic_cast<THttpUpdateTool*>(tool.get());
    // A refused name fails in its turn, before anything is fetched.
    if (http == nullptr || !tool->TargetRefusal().isEmpty()) {
        return;
    }
    if (tool->CheckAhead()) {
        // An entry that its turn refuses before any transfer is not fetched.
        http->FetchAhead([this] { Fill(); });
    }
    tools_[static_cast<std::size_t>(index)] = std::move(tool);
}
