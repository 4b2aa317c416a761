#pragma once

#include "launcherrecord/ExecutableRecord.h"
#include "launcherrecord/TrustKeyBlock.h"

#include <string>

// The launcher's embedded configuration, read from its own executable file.
//
// A read that fails leaves the caller's record untouched (callers hand in an empty one, which reads as
// empty texts and zeros), asks the application to terminate without a message and logs one line saying
// why. The certificate adjustment of the running executable is found by the first read and kept.

// Reads and deciphers the record again on every call, without logging the fields.
bool ReadExeInfo(AExecutableStructure& info);
// The same, logging the executable's path and the fields sAppName, sHomePage, sConfigAddress,
// sGameAddress, nGMNum and nGMChannel.
bool LoadExeInfo(AExecutableStructure& info);

// The operator keys of the running executable.
TrustKeys ReadOwnTrustKeys();

// An executable's reader with its own certificate adjustment, found by its first read; the process-wide
// one above reads the running executable.
class ExeInfoReader
{
public:
    explicit ExeInfoReader(std::string path) : path_(std::move(path)) {}

    bool Read(AExecutableStructure& info);
    bool Load(AExecutableStructure& info);
    // The operator keys of the copy (TrustKeyBlock.h); none when its record cannot be read.
    TrustKeys ReadKeys();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool adjustmentKnown_ = false;
    std::int64_t adjustment_ = 0;
};
