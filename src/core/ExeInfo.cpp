#include "core/ExeInfo.h"

#include "core/Termination.h"
#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"

#include <mutex>

namespace {

void Fail(const std::string& path, const std::string& why)
{
    DebugLog("ReadExeInfo: " + why + " (" + path + ")");
    RequestTermination();
}

} // namespace

bool ExeInfoReader::Read(AExecutableStructure& info)
{
    std::string error;
    const auto file = FileByteSource::Open(path_, error);
    if (!file) {
        Fail(path_, error);
        return false;
    }
    // Kept even when reading the record below fails, so a later call goes straight to the record.
    if (!adjustmentKnown_) {
        adjustment_ = GetCertificateAdjustment(*file);
        adjustmentKnown_ = true;
    }
    EmbeddedRecord embedded = ReadEmbeddedRecord(*file, adjustment_);
    if (!embedded.record) {
        Fail(path_, embedded.error);
        return false;
    }
    // Assigned only past both failure exits, which is what keeps the caller's record intact on
    // failure.
    info = std::move(*embedded.record);
    return true;
}

TrustKeys ExeInfoReader::ReadKeys()
{
    std::string error;
    const auto file = FileByteSource::Open(path_, error);
    if (!file) {
        return {};
    }
    if (!adjustmentKnown_) {
        adjustment_ = GetCertificateAdjustment(*file);
        adjustmentKnown_ = true;
    }
    return ReadTrustKeys(*file, ReadEmbeddedRecord(*file, adjustment_));
}

bool ExeInfoReader::Load(AExecutableStructure& info)
{
    DebugLog("LoadExeInfo " + path_);
    if (!Read(info)) {
        return false;
    }
    DebugLog("sAppName " + info.sAppName);
    DebugLog("sHomePage " + info.sHomePage);
    DebugLog("sConfigAddress " + info.sConfigAddress);
    DebugLog("sGameAddress " + info.sGameAddress);
    DebugLog("nGMNum " + std::to_string(info.nGMNum));
    DebugLog("nGMChannel " + std::to_string(info.nGMChannel));
    return true;
}

namespace {

// The running executable's reader; readers may come from any thread.
std::mutex g_ownReaderLock;

// Both callers hold g_ownReaderLock, because Read changes the cached adjustment without locking
// itself.
ExeInfoReader& OwnReader()
{
    static ExeInfoReader reader(platform::ExecutablePath());
    return reader;
}

} // namespace

bool ReadExeInfo(AExecutableStructure& info)
{
    std::lock_guard lock(g_ownReaderLock);
    return OwnReader().Read(info);
}

bool LoadExeInfo(AExecutableStructure& info)
{
    std::lock_guard lock(g_ownReaderLock);
    return OwnReader().Load(info);
}

TrustKeys ReadOwnTrustKeys()
{
    std::lock_guard lock(g_ownReaderLock);
    return OwnReader().ReadKeys();
}
