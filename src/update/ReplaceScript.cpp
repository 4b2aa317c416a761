/*
 * Builds the text of a batch file that swaps launcher files, and encodes it for writing.
 * ReplaceScriptText first refuses paths it cannot quote, then appends the steps in the order cmd
 * will run them: deletions, moves, folder removal, start, self-deletion. Nothing is run or written
 * here.
 */
#include "update/ReplaceScript.h"

#include "platform/AnsiCodePage.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool Quotable(const QString& path)
{
    // A double quote would end the quoted path early and a line break would end the command,
    // leaving the rest of the path to be read as commands.
    return !path.contains(u'"') && !path.contains(u'\r') && !path.contains(u'\n');
}

// A path in double quotes for a batch file: inside quotes cmd takes every character literally except
// "%", which a batch file writes twice.
QString Quoted(const QString& path)
{
    QString escaped = path;
    // "C:\100%\a.exe" is written as "C:\100%%\a.exe", which cmd reads back as the single "%".
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}

QString WithBackslash(QString folder)
{
    folder.replace(u'/', u'\\');
    return folder.endsWith(u'\\') ? folder : folder + u'\\';
}

// A label with its delete-and-wait loop.
void DeleteLoop(QString& script, const QString& label, const QString& path)
{
    // The loop ends when the file is gone, so a file that was never there passes after one round.
    script += u':' + label + kLineEnd;
    script += QStringLiteral("del ") + Quoted(path) + kLineEnd;
    script += QStringLiteral("if exist ") + Quoted(path) + QStringLiteral(" goto ") + label + kLineEnd;
}

} // namespace

std::optional<QString> ReplaceScriptText(const TReplaceScriptParts& parts)
{
    // tempFolder is left out because it is only compared below and never written into the script.
    QStringList every{parts.runningExe, parts.oldCopy, parts.newLauncher, parts.unpackFolder};
    every += parts.destinations;
    every += parts.sources;
    for (const QString& path : every) {
        if (!Quotable(path)) {
            return std::nullopt;
        }
    }
    // Each source needs the destination of the same index. Extra destinations are allowed and are
    // only deleted.
    if (parts.sources.size() > parts.destinations.size()) {
        return std::nullopt;
    }

    QString script;
    if (!parts.runningExe.isEmpty()) {
        DeleteLoop(script, QStringLiteral("DelMySelf"), parts.runningExe);
    }
    if (!parts.oldCopy.isEmpty()) {
        DeleteLoop(script, QStringLiteral("DelMyOldExe"), parts.oldCopy);
    }
    for (qsizetype i = 0; i < parts.destinations.size(); ++i) {
        DeleteLoop(script, QStringLiteral("DeleteDest") + QString::number(i), parts.destinations[i]);
    }
    for (qsizetype i = 0; i < parts.sources.size(); ++i) {
        // The index keeps the labels distinct; with a repeated label, goto could jump to another
        // file's loop.
        const QString label = QStringLiteral("moveFile") + QString::number(i);
        script += u':' + label + kLineEnd;
        script += QStringLiteral("move ") + Quoted(parts.sources[i]) + u' ' + Quoted(parts.destinations[i]) + kLineEnd;
        script += QStringLiteral("if exist ") + Quoted(parts.sources[i]) + QStringLiteral(" goto ") + label + kLineEnd;
    }
    // Compared in one form, so "C:/Temp" and "c:\temp\" count as the same folder and no rd line is
    // written.
    if (!parts.unpackFolder.isEmpty() &&
        WithBackslash(parts.unpackFolder).compare(WithBackslash(parts.tempFolder), Qt::CaseInsensitive) != 0) {
        script += QStringLiteral("rd/s/q ") + Quoted(parts.unpackFolder) + kLineEnd;
    }
    script += Quoted(parts.newLauncher) + kLineEnd;
    // Has to be the last line: cmd reads a batch file while running it, so nothing after its
    // deletion would run.
    script += QStringLiteral("del %0") + kLineEnd;
    return script;
}

QByteArray ReplaceScriptBytes(const QString& text)
{
    return QByteArray::fromStdString(platform::Utf8ToAnsi(text.toStdString()));
}
