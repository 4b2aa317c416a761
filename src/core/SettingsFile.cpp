#include "core/SettingsFile.h"

#include "net/QtDebugLog.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "support/FastIniFile.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

constexpr std::string_view kSection = "客户端";
constexpr std::string_view kDefaultAccount = "默认账号";
constexpr std::string_view kDefaultServer = "默认服务器";
constexpr std::string_view kResolution = "分辨率";
constexpr std::string_view kFullScreen = "窗口化";
constexpr std::string_view kVBlank = "垂直同步";
constexpr std::string_view kDo3D = "3D加速";
constexpr std::string_view kHighQuality = "高画质";

// A flag read from the file: an unreadable value counts as set.
void ReadFlag(TFastIniFile& file, std::string_view key, std::uint8_t& flag)
{
    if (file.ValueExists(kSection, key)) {
        flag = file.ReadBool(kSection, key, true) ? 1 : 0;
    }
}

void ReadSettings(TFastIniFile& file, TClientSettings& settings)
{
    if (file.ValueExists(kSection, kDefaultAccount)) {
        settings.DefaultAccount = QString::fromStdString(file.ReadString(kSection, kDefaultAccount, ""));
    }
    if (file.ValueExists(kSection, kDefaultServer)) {
        settings.DefaultServer = file.ReadInteger(kSection, kDefaultServer, 0);
    }
    if (file.ValueExists(kSection, kResolution)) {
        settings.ResolutionIndex = file.ReadInteger(kSection, kResolution, kFallbackResolutionIndex);
    }
    ReadFlag(file, kFullScreen, settings.Display.FullScreen);
    ReadFlag(file, kVBlank, settings.Display.VBlank);
    ReadFlag(file, kDo3D, settings.Display.Do3D);
    ReadFlag(file, kHighQuality, settings.HighQuality);
}

} // namespace

QString SettingsFilePath(const QString& title)
{
    return QString::fromStdString(platform::TempFolder()) + title + QStringLiteral(".ini");
}

bool LoadSettingsFile(const QString& path, TClientSettings& settings)
{
    if (!QFileInfo(path).isFile()) {
        DebugLogText(QStringLiteral("读取配置文件失败 ") + path);
        return false;
    }
    // Read into a copy first: a file that fails half-way must not leave half of its values behind.
    TClientSettings read = settings;
    try {
        TFastIniFile file(path.toStdString());
        file.SectionExists(kSection); // loads the file
        DebugLogText(QStringLiteral("读取配置文件成功 ") + path);
        ReadSettings(file, read);
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("读取配置文件失败 ") + path);
        DebugLog(error.what());
        return false;
    }
    settings = read;
    return true;
}

bool SaveSettingsFile(const QString& path, const TClientSettings& settings)
{
    DebugLogText(QStringLiteral("保存配置文件 ") + path);
    try {
        TFastIniFile file(path.toStdString());
        file.WriteString(kSection, kDefaultAccount, settings.DefaultAccount.toStdString());
        file.WriteInteger(kSection, kDefaultServer, settings.DefaultServer);
        file.WriteInteger(kSection, kResolution, settings.ResolutionIndex);
        file.WriteBool(kSection, kFullScreen, settings.Display.FullScreen != 0);
        file.WriteBool(kSection, kVBlank, settings.Display.VBlank != 0);
        file.WriteBool(kSection, kDo3D, settings.Display.Do3D != 0);
        file.WriteBool(kSection, kHighQuality, settings.HighQuality != 0);
        file.UpdateFile();
        return true;
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("保存配置文件失败 ") + path);
        DebugLog(error.what());
        return false;
    }
}
