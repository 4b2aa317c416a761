#include "update/InstallFile.h"

#include "update/UpdateTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void InstallFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        throw TUpdateError(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        throw TUpdateError(QStringLiteral("cannot create the folder of %1").arg(target));
    }
    // QSaveFile writes beside the target, flushes it to the disk and renames it over the target on commit.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly)) {
        throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(target, output.errorString()));
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0) {
            throw TUpdateError(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
        }
        if (read == 0) {
            break;
        }
        if (output.write(buffer.constData(), read) != read) {
            throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(target, output.errorString()));
        }
    }
    if (!output.commit()) {
        throw TUpdateError(QStringLiteral("cannot replace %1: %2").arg(target, output.errorString()));
    }
}
