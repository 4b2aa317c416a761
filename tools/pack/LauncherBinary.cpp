/*
 * Reads a launcher file into memory, cuts off what an earlier packing appended, and then
 * recognises the remainder as a launcher ELF file or a Windows program. The cut has to come first,
 * because the recognition and the reported size are about the launcher part alone. What it refuses
 * leaves as PackError, which is the type the tool's main function catches.
 */
#include "pack/LauncherBinary.h"

#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "pack/PackError.h"
#include "platform/ExecutableNote.h"
#include "support/ByteSource.h"

namespace {

std::string VersionText(const platform::LauncherNote& note)
{
    return std::to_string(note.version[0]) + "." + std::to_string(note.version[1]) + "." +
           std::to_string(note.version[2]) + "." + std::to_string(note.version[3]);
}

// A packed copy ends with a tail record carrying the flag, before it a record that deciphers; its
// launcher part is the tail's FileSize bytes.
bool DropAppendedData(std::vector<std::uint8_t>& bytes, const std::string& path)
{
    const MemoryByteSource source(bytes);
    const EmbeddedRecord embedded = ReadEmbeddedRecord(source, 0);
    // A missing tail or another flag just means a launcher that was never packed; the bytes stay
    // untouched.
    if (!embedded.tail || embedded.tail->Flag != kTailRecordFlag) {
        return false;
    }
    // The flag alone does not justify a cut: the record before the tail must decipher as well.
    if (!embedded.record) {
        throw PackError(path + " ends with a tail record, but its configuration record does not decipher with " +
                        "this build's key texts (" + embedded.error + "); give the launcher as built");
    }
    // With the record at 5000, a FileSize of 6000 is refused, since the launcher part would reach
    // into the record; exactly 5000 passes. The check also keeps the resize below from growing the
    // vector.
    if (embedded.tail->FileSize > embedded.recordOffset) {
        throw PackError(path + " ends with a tail record whose original size " +
                        std::to_string(embedded.tail->FileSize) + " lies beyond its configuration record");
    }
    bytes.resize(embedded.tail->FileSize);
    return true;
}

} // namespace

LauncherBinary LoadLauncherBinary(const std::string& path)
{
    LauncherBinary binary;
    try {
        binary.original = ReadWholeFile(path);
    } catch (const std::runtime_error& error) {
        throw PackError(error.what());
    }
    // Must run before `source` is made, because it can shorten the vector that `source` reads.
    binary.wasPacked = DropAppendedData(binary.original, path);

    const MemoryByteSource source(binary.original);
    if (platform::LooksLikeElf(binary.original)) {
        const auto note = platform::FindLauncherNote(binary.original);
        if (!note || note->description != platform::kLauncherDescription) {
            throw PackError(path + " is an ELF file without the launcher's note (description \"" +
                            std::string(platform::kLauncherDescription) + "\"): not a launcher binary");
        }
        binary.description = "launcher (ELF), version " + VersionText(*note);
    } else if (HasPeHeader(source)) {
        // A security directory entry of size 0 counts as unsigned.
        if (const auto security = FindSecurityDirectory(source); security && security->size != 0) {
            throw PackError(path + " is signed: pack the unsigned launcher and sign the packed copy afterwards");
        }
        binary.description = "Windows program (PE header)";
    } else {
        throw PackError(path + " is neither a launcher ELF file (with the launcher's note) nor a Windows program " +
                        "(PE header)");
    }
    return binary;
}
