/*
 * Reads and writes machine-wide values through the platform layer, translating the numeric kind
 * and logging each access whether it succeeded or not.
 */
#include "core/RegistryPath.h"

#include "net/QtDebugLog.h"
#include "platform/MachineValues.h"

namespace {

platform::MachineValueKind KindOf(int kind)
{
    // Any kind other than 2 is treated as text, not only kind 1.
    return kind == 2 ? platform::MachineValueKind::kInteger : platform::MachineValueKind::kText;
}

} // namespace

bool ReadRegistryPath(int kind, const QString& key, const QString& valueName, QString& text)
{
    const auto value = platform::ReadMachineValue(key.toStdString(), valueName.toStdString(), KindOf(kind));
    // A text value of spaces alone still overwrites `text`, with an empty string, and the function
    // then returns false.
    if (value) {
        text = QString::fromStdString(*value);
        if (kind != 2) {
            text = text.trimmed();
        }
    }
    DebugLogText(QStringLiteral("读取注册表路径 %1 %2 (%3)").arg(key, valueName, text));
    return value.has_value() && !text.isEmpty();
}

bool WriteRegistryPath(int kind, const QString& key, const QString& valueName, const QString& text)
{
    const bool written =
        platform::WriteMachineValue(key.toStdString(), valueName.toStdString(), KindOf(kind), text.toStdString());
    DebugLogText(QStringLiteral("写入注册表路径 %1 %2 (%3)").arg(key, valueName, text));
    return written;
}
