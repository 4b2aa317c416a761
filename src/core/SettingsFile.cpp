/*
 * Moves the player's settings between memory and a one-section INI file. Loading first takes over
 * a file left in the temporary folder, then refuses a file of another user, and reads into a copy
 * that replaces the caller's settings only when the whole read succeeded. Saving writes the same
 * keys back with access for the owner alone. Runtime errors from the file layer end here as a log
 * line and a false result, so callers need not catch them.
 */
#include "core/SettingsFile.h"

#include "core/PlayerFiles.h"
#include "net/QtDebugLog.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/UserFiles.h"
#include "support/FastIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// The section and key names are the file format: changing one makes the values already stored
// under it go unread.
constexpr std::string_view kSection = "客户端";
constexpr std::string_view kDefaultAccount = "默认账号";
constexpr std::string_view kDefaultServer = "默认服务器";
constexpr std::string_view kResolution = "分辨率";
// Holds Display.FullScreen without inversion: true under this key is read as 1 and written back as
// true.
constexpr std::string_view kFullScreen = "窗口化";
constexpr std::string_view kVBlank = "垂直同步";
constexpr std::string_view kDo3D = "3D加速";
constexpr std::string_view kHighQuality = "高画质";

// A flag read from the file: an unreadable value counts as set.
void ReadFlag(TFastIniFile& file, std::string_view key, std::uint8_t& flag)
{
    // Without the key the flag keeps its present value; with it the flag becomes exactly 0 or 1.
    if (file.ValueExists(kSection, key)) {
        flag = file.ReadBool(kSection, key, true) ? 1 : 0;
    }
}

// Each key is tested before it is read, so the fallback passed to a read call never replaces a
// setting whose key is missing.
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

// Earlier launchers kept the file in the temporary folder. On Windows that is where it stays; on Linux a
// file the user left there is moved to `path`, which is missing. The temporary folder is shared there:
// another user's file of that name may have been put there to feed us their settings.
void TakeOverOldSettingsFile(const QString& path)
{
    const QString oldFolder = QString::fromStdString(platform::TempFolder());
    const QFileInfo target(path);
    // Nothing to take over when both folders are the same, or when the target exists, whoever owns
    // it: an existing file is never overwritten by the old one.
    if (QDir(oldFolder) == target.absoluteDir() ||
        platform::OwnerOf(path.toStdString()) != platform::FileOwner::Missing) {
        return;
    }
    // Plain joining needs TempFolder() to end with a separator.
    const QString oldPath = oldFolder + target.fileName();
    try {
        std::string bytes;
        // One call yields both the owner and the bytes, so the bytes taken over belong to the file
        // whose owner was judged.
        switch (platform::ReadUserFile(oldPath.toStdString(), bytes)) {
        case platform::FileOwner::Missing:
            return;
        case platform::FileOwner::Other:
            DebugLogText(QStringLiteral("忽略不属于本用户的旧配置文件 ") + oldPath);
            return;
        case platform::FileOwner::User:
            // The new file is written before the old one is removed: if writing throws, the old
            // file is still there for the next start.
            platform::ReplaceFileContents(path.toStdString(), bytes, platform::FileAccess::OwnerOnly);
            DebugLogText(QStringLiteral("接管旧配置文件 %1 -> %2").arg(oldPath, path));
            break;
        }
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("无法接管旧配置文件 ") + oldPath);
        DebugLog(error.what());
        return;
    }
    // A failed removal is only logged. The target now exists, so the next load stops at the check
    // above and does not take the old file over again.
    if (!QFile::remove(oldPath)) {
        DebugLogText(QStringLiteral("无法删除旧配置文件 ") + oldPath);
    }
}

} // namespace

QString SettingsFilePath(const QString& title)
{
    return PlayerFilePath(title, QStringLiteral(".ini"));
}

bool LoadSettingsFile(const QString& path, TClientSettings& settings)
{
    if (path.isEmpty()) {
        DebugLogText(QStringLiteral("读取配置文件失败 ") + path);
        return false;
    }
    TakeOverOldSettingsFile(path);
    // Checked after the takeover, so that a file just moved here passes the same test as one that
    // was here before.
    if (platform::OwnerOf(path.toStdString()) == platform::FileOwner::Other) {
        DebugLogText(QStringLiteral("忽略不属于本用户的配置文件 ") + path);
        return false;
    }
    // Also false for a folder of that name, not only for a missing file.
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
    // Reached only when nothing threw; until here the caller's settings are untouched.
    settings = read;
    return true;
}

bool SaveSettingsFile(const QString& path, const TClientSettings& settings)
{
    DebugLogText(QStringLiteral("保存配置文件 ") + path);
    if (path.isEmpty()) {
        DebugLogText(QStringLiteral("保存配置文件失败 ") + path);
        return false;
    }
    try {
        TFastIniFile file(path.toStdString());
        // Set before UpdateFile(), so that the file is written with the restricted access from the
        // start.
        file.SetFileAccess(platform::FileAccess::OwnerOnly);
        file.WriteString(kSection, kDefaultAccount, settings.DefaultAccount.toStdString());
        file.WriteInteger(kSection, kDefaultServer, settings.DefaultServer);
        file.WriteInteger(kSection, kResolution, settings.ResolutionIndex);
        // The flags are bytes in memory; any value other than 0 is saved as true.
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
