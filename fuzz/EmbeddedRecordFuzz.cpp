// The launcher's own packed tail: the certificate scan of a PE file, the tail record, the enciphered
// configuration record and the operator keys before it, read from whatever bytes the executable file holds.
#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "launcherrecord/ExecutableRecord.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "support/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const MemoryByteSource file(bytes);
    const auto adjustment = GetCertificateAdjustment(file);
    ReadTrustKeys(file, ReadEmbeddedRecord(file, adjustment));
    DecodeTailRecord(bytes);
    DecodeExecutableRecord(bytes);
    CheckExecutableRecord(bytes);
    return 0;
}
