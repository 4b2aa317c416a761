/*
 * Renames the launchers in one folder, recognised by their file description, to the name left
 * after a round trip through the ANSI code page. Subfolders are not entered. A file that cannot be
 * moved is logged and skipped.
 */
#include "update/ModifyExeFileName.h"

#include "net/QtDebugLog.h"
#include "platform/AnsiCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr char16_t kLauncherDescription[] = u"游戏登陆器";

QString ThroughAnsiCodePage(const QString& name)
{
    // A name the code page can hold in full comes back unchanged, so the caller has nothing to
    // move.
    return QString::fromStdString(platform::AnsiToUtf8(platform::Utf8ToAnsi(name.toStdString())));
}

} // namespace

void ModifyExeFileName(const QString& folder, const FileDescriptionReader& description)
{
    DebugLogText(QStringLiteral(" ModifyExeFileName ") + folder);
    // The list is complete before the first rename, so a file renamed below is not visited again
    // under its new name.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        DebugLogText(QStringLiteral(" ModifyExeFileName oldfn ") + path);
        if (!description || description(path) != QStringView(kLauncherDescription) || !entry.exists()) {
            continue;
        }
        const QString newPath = entry.dir().filePath(ThroughAnsiCodePage(entry.fileName()));
        // The same name needs no move; another file of that name is never overwritten.
        if (newPath != path && !QFile::rename(path, newPath)) {
            DebugLogText(QStringLiteral(" ModifyExeFileName cannot move ") + path);
            continue;
        }
        DebugLogText(QStringLiteral(" ModifyExeFileName newfn ") + newPath);
    }
}
