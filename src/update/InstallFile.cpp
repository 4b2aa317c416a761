/*
 * Copies the source into a staging file beside the target, forces it to the disk and renames it
 * over the target. Up to the rename the target is only looked at, so an error in any earlier step
 * leaves it untouched. Failures leave as TUpdateError.
 */
#include "update/InstallFile.h"

#include "platform/AtomicFile.h"
#include "update/UpdateTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString InstallStagingPath(const QString& target)
{
    return target + QStringLiteral(".install");
}

void InstallFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        throw TUpdateError(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        throw TUpdateError(QStringLiteral("cannot create the folder of %1").arg(target));
    }
    // Written beside the target under one fixed name, which a killed launcher's next install takes over, and
    // renamed over the target once it is whole on the disk.
    QFile output(InstallStagingPath(target));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
    }
    // Always throws, so the calls below need no return after them. The message is built before the
    // call, while the file's error text is still that of the failed step.
    const auto fail = [&output](const QString& why) {
        output.close();
        output.remove();
        throw TUpdateError(why);
    };
    // The rename puts a new file in the target's place, so an existing target's permissions, such
    // as its executable bits, must be carried over. A first install keeps the defaults.
    if (QFileInfo::exists(target)) {
        output.setPermissions(QFile::permissions(target));
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0) {
            fail(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
        }
        if (read == 0) {
            break;
        }
        if (output.write(buffer.constData(), read) != read) {
            fail(QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
        }
    }
    // The order matters: flush hands Qt's own buffer to the system, and only then can FlushToDisk
    // cover those bytes through the handle.
    if (!output.flush() || !platform::FlushToDisk(output.handle())) {
        fail(QStringLiteral("cannot flush %1: %2").arg(output.fileName(), output.errorString()));
    }
    output.close();
    try {
        platform::RenameOver(QFile::encodeName(output.fileName()).toStdString(),
                             QFile::encodeName(target).toStdString());
    } catch (const std::runtime_error& error) {
        output.remove();
        throw TUpdateError(QString::fromUtf8(error.what()));
    }
}
