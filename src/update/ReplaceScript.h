#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The batch file through which the Windows launcher is replaced after it has ended: it deletes the running
// executable and its old copy (each in a loop that waits until the file is free), moves every source over
// its destination, removes the unpack folder, starts the new launcher and deletes itself.
struct TReplaceScriptParts
{
    QString runningExe;
    QString oldCopy;
    QString newLauncher;
    QStringList destinations;
    QStringList sources;
    QString unpackFolder;
    // The system temporary folder, which is never removed.
    QString tempFolder;
};

// The batch text, lines ending in CR LF. Every path stands in double quotes with "%" doubled, so that cmd
// takes "&", "^" and blanks in it literally and expands nothing; a path holding a double quote or a line
// break (no Windows path can) gives no script at all.
std::optional<QString> ReplaceScriptText(const TReplaceScriptParts& parts);

// The script's bytes as the Windows launcher writes them: the text in the players' 8-bit code page.
QByteArray ReplaceScriptBytes(const QString& text);
