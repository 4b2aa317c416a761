#include "update/UpdateManager.h"

#include "directory/ServerInfo.h"
#include "net/QtDebugLog.h"

#include <QDir>

namespace {

// Empty stays empty, since a lone "/" would turn an unset folder into the root.
QString WithTrailingDelimiter(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

// One launcher runs in a launcher folder at a time, and its runs follow one another.
constexpr char16_t kStagingFolderName[] = u".update-staging";

} // namespace

QString TUpdateManager::StagingFolder() const
{
    return WithTrailingDelimiter(BaseDir) + QString::fromUtf16(kStagingFolderName);
}

std::unique_ptr<TUpdateTool> TUpdateManager::CreateTool(TUpdateItem& item)
{
    std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item, BaseDir.isEmpty() ? QString() : StagingFolder());
    if (!tool) {
        return tool;
    }
    tool->BaseDir = WithTrailingDelimiter(BaseDir);
    tool->ResFolder = WithTrailingDelimiter(ServerInfo.ResFolder());
    tool->Limits = Limits;
    tool->Services = Services;
    tool->RequireSha256 = RequireSha256;
    TUpdateTool* raw = tool.get();
    tool->OnDownloadBegin = [this, raw](const TUpdateItem& entry) {
        if (OnDownloadBegin) {
            OnDownloadBegin(entry, raw->GetTotal());
        }
    };
    tool->OnDownloadEnd = [this, raw](const TUpdateItem& entry) {
        if (OnDownloadEnd) {
            OnDownloadEnd(entry, raw->GetTotal());
        }
    };
    tool->OnProgress = [this](const TUpdateItem& entry, qint64 total, qint64 done) {
        if (OnProgress) {
            OnProgress(entry, total, done);
        }
    };
    tool->OnStatus = [this](const TUpdateItem& entry, const QString& text) {
        if (OnStatus) {
            OnStatus(entry, text);
        }
    };
    return tool;
}

void TUpdateManager::Run(TutDownType downType)
{
    struct ClearStaging
    {
        QString folder;
        ClearStaging(QString staging) : folder(std::move(staging)) { Clear(); }
        ~ClearStaging() { Clear(); }
        void Clear() const
        {
            if (!folder.isEmpty()) {
                QDir(folder).removeRecursively();
            }
        }
    } staging{BaseDir.isEmpty() ? QString() : StagingFolder()};
    // The window's handlers run while a transfer waits: work on copies, so that a list reloaded meanwhile
    // cannot pull an entry away under its tool.
    TUpdateItems entries(nullptr);
    for (int i = 0; i < ServerInfo.UpdateItems.Count(); ++i) {
        const TUpdateItem& listed = *ServerInfo.UpdateItems.Items(i);
        if (listed.Enable() && listed.DownType == downType) {
            listed.AssignTo(entries.Add());
        }
    }
    for (int i = 0; i < entries.Count(); ++i) {
        TUpdateItem& item = *entries.Items(i);
        if (OnItemBegin) {
            OnItemBegin(*this);
        }
        try {
            std::unique_ptr<TUpdateTool> tool = CreateTool(item);
            if (tool) {
                Tool = tool.get();
                tool->Execute();
                if (tool->Refusal != TrustRefusal::None) {
                    Refusals << tool->RefusalStatusText();
                }
            }
        } catch (const std::exception& error) {
            DebugLogText(QStringLiteral("更新出错 %1: %2").arg(item.FileName, QString::fromStdString(error.what())));
        }
        Tool = nullptr;
        if (OnItemEnd) {
            OnItemEnd(*this);
        }
    }
}
