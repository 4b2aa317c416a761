/*
 * Keeps the state an update run shares between threads: one lock covers the status and failure
 * texts, another the package list together with the stop flag's effect on it. Texts leave as
 * copies, packages as references or pointers that are used after the lock is released. No method
 * here takes both locks, so the two cannot block each other.
 */
#include "update/UpgradeSession.h"

#include <QMutexLocker>

QString TUpgradeSession::StatusText() const
{
    QMutexLocker lock(&statusLock_);
    return statusText_;
}

void TUpgradeSession::SetStatusText(const QString& text)
{
    QMutexLocker lock(&statusLock_);
    statusText_ = text;
}

void TUpgradeSession::SetFailure(const QString& text)
{
    QMutexLocker lock(&statusLock_);
    statusText_ = text;
    failureText_ = text;
}

QString TUpgradeSession::FailureText() const
{
    QMutexLocker lock(&statusLock_);
    return failureText_;
}

TDownLoadFile& TUpgradeSession::AddFile()
{
    QMutexLocker lock(&filesLock_);
    files_.push_back(std::make_unique<TDownLoadFile>());
    // Stop() sets the flag under the same lock, so a package is either in the list when Stop()
    // walks it or picks the flag up here.
    files_.back()->FCancel = stopped_.load();
    return *files_.back();
}

int TUpgradeSession::FileCount() const
{
    QMutexLocker lock(&filesLock_);
    return static_cast<int>(files_.size());
}

TDownLoadFile* TUpgradeSession::File(int index)
{
    QMutexLocker lock(&filesLock_);
    return index >= 0 && index < static_cast<int>(files_.size()) ? files_[static_cast<size_t>(index)].get() : nullptr;
}

TDownLoadFile* TUpgradeSession::CurrentFile()
{
    return File(CurrentIndex);
}

void TUpgradeSession::Stop()
{
    QMutexLocker lock(&filesLock_);
    stopped_ = true;
    for (const auto& file : files_) {
        file->FCancel = true;
    }
}
