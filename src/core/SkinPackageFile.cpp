/*
 * Cuts the skin package out of the executable, checking the record's offset and size against the
 * real file length before allocating.
 */
#include "core/SkinPackageFile.h"

#include "platform/DebugLog.h"

#include <fstream>

std::vector<std::uint8_t> ReadSkinPackage(const std::string& executablePath, const AExecutableStructure& record)
{
    if (record.nSkinSize <= 0) {
        DebugLog("登陆器没有皮肤");
        return {};
    }
    // Opening at the end makes tellg() return the file size.
    std::ifstream file(executablePath, std::ios::binary | std::ios::ate);
    const std::streamoff fileSize = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    // Subtracting avoids an overflowing sum: in 1000 bytes, offset 900 allows size 100 and refuses
    // 101.
    if (fileSize < 0 || record.nSkinOffset < 0 || record.nSkinOffset > fileSize ||
        record.nSkinSize > fileSize - record.nSkinOffset) {
        DebugLog("皮肤读取失败: " + executablePath);
        return {};
    }
    std::vector<std::uint8_t> package(static_cast<std::size_t>(record.nSkinSize));
    file.seekg(record.nSkinOffset);
    if (!file.read(reinterpret_cast<char*>(package.data()), static_cast<std::streamsize>(package.size()))) {
        DebugLog("皮肤读取失败: " + executablePath);
        return {};
    }
    return package;
}
