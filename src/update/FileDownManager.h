#pragma once

#include "directory/ServerEnums.h"

#include <QHash>
#include <QString>

#include <memory>

// An on-demand file: registered at start-up for the game to ask for later.
struct TFileItem
{
    // Upper case, as the registry's key.
    QString FileName;
    bool Done = false;
    QString Url;
    QString Path;
    bool Zip = false;
    bool Requested = false;
    TupDownKind DownKind = TupDownKind::dkHttp;
};

// The registry of on-demand files, looked up by file name without regard to letter case.
class TFileDownManager
{
public:
    // Registers the file unless one of the same name (letter case ignored) is there already.
    void AddFile(const QString& fileName, const QString& url, TupDownKind downKind, bool zip, bool flag,
                 const QString& path);
    // The entry of that name, or nullptr.
    const TFileItem* FindFile(const QString& fileName) const;
    int Count() const { return static_cast<int>(files_.size()); }

private:
    QHash<QString, std::shared_ptr<TFileItem>> files_;
};
