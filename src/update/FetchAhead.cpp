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

std::unique_ptr<TUpdateTool> TFetchAhead::Take(int index)
{
    current_ = index;
    next_ = std::max(next_, index + 1);
    std::unique_ptr<TUpdateTool> tool = std::move(tools_.at(static_cast<std::size_t>(index)));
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
    return tool;
}

void TFetchAhead::Installed(const QStringList& files)
{
    for (const QString& file : files) {
        installed_.insert(InstalledKey(file));
    }
}

void TFetchAhead::Fill()
{
    if (parallel_ <= 1) {
        return;
    }
    const int horizon = current_ + parallel_ * kAheadPerTransfer;
    while (running_ < parallel_ - (currentFetches_ ? 1 : 0) && next_ < entries_.Count() && next_ <= horizon) {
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
        ++running_;
        http->FetchAhead([this] {
            --running_;
            Fill();
        });
    }
    tools_[static_cast<std::size_t>(index)] = std::move(tool);
}
