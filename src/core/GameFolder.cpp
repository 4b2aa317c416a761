#include "core/GameFolder.h"

#include "platform/FileVersion.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

QString GameFolderValueName(int channel)
{
    return QStringLiteral("Path") + QString::number(channel);
}

QString WithTrailingDelimiter(const QString& folder)
{
    const QChar delimiter = QLatin1Char(platform::PathDelimiter());
    // A forward slash counts as a delimiter whatever the platform's own is.
    if (folder.isEmpty() || folder.endsWith(delimiter) || folder.endsWith(QLatin1Char('/'))) {
        return folder;
    }
    return folder + delimiter;
}

bool IsGameClientFolder(const QString& folder)
{
    return QFileInfo(folder + QStringLiteral("mod_launcher")).isDir() &&
           QFileInfo(folder + QStringLiteral("mod_tzmr")).isDir() &&
           QFileInfo(folder + QStringLiteral("libcocos2d.dll")).isFile();
}

QStringList ListFiles(const QString& mask)
{
    const int cut = std::max(mask.lastIndexOf(QLatin1Char('/')), mask.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QString folder = mask.left(cut);
    const QDir directory(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList files;
    if (!directory.exists()) {
        return files;
    }
    // Without QDir::CaseSensitive the pattern ignores letter case on every system.
    const QStringList names =
        directory.entryList({mask.mid(cut)}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        files.append(folder + name);
    }
    return files;
}

QString GetFileDescription(const QString& path)
{
    return QString::fromStdString(platform::ReadFileVersionStrings(path.toStdString()).description);
}

QString GetFileVersionText(const QString& path)
{
    return QString::fromStdString(platform::ReadFileVersionStrings(path.toStdString()).version);
}

int CompareVersions(const QString& first, const QString& second)
{
    const QStringList a = first.split(QLatin1Char('.'));
    const QStringList b = second.split(QLatin1Char('.'));
    // "1.2" against "1.2.0" gives -2, so a negative result alone does not mean smaller.
    if (a.size() != b.size()) {
        return -2;
    }
    const auto number = [](const QString& part) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        return ok ? value : -1;
    };
    // The first differing part decides: "1.10" against "1.9" compares 10 with 9 and gives 1, where
    // text order would say the opposite.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int x = number(a[i]);
        const int y = number(b[i]);
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}
