#pragma once

#include "trust/Sha256.h"

#include <string>
#include <string_view>

// Every reason for which a launcher with operator keys refuses a document or a file, each with the
// status the player sees and a log line an operator can search for by its code.

enum class TrustRefusal
{
    None,
    KeysDamaged,        // the key block of the packed launcher cannot be read: nothing can be checked
    SignatureMissing,   // nothing (or no answer) at the document's address + ".sig"
    SignatureMalformed, // the ".sig" is not base64 of 64 bytes on one line
    SignatureInvalid,   // no key of the launcher verifies the signature over the document
    SerialMissing,      // no integer "serial" in the document's top-level object
    ExpiresMissing,     // no "expires" in the form "2027-01-31T00:00:00Z"
    Expired,            // "expires" has passed
    SerialRollback,     // a lower serial than the highest accepted for this address: a replay
    DigestMissing,      // the signed document names no SHA-256 for the file
    DigestMalformed,    // what it names is not 64 hexadecimal digits
    DigestMismatch,     // the downloaded file has another SHA-256
    FileUnreadable,     // the downloaded file cannot be read to check it
};

struct TrustRefusalText
{
    // Stable, for logs and the operator's guide: "signature-invalid".
    std::string_view code;
    // The player's status (Chinese like every status). For a file it ends in "：" and the file name follows.
    std::string_view status;
    // What the log line says happened, for the operator.
    std::string_view explanation;
};

// The texts of a refusal; TrustRefusal::None has empty ones.
const TrustRefusalText& TextOf(TrustRefusal refusal);

// Whether the refusal is about a file (its status is followed by the file name) rather than a document.
bool IsFileRefusal(TrustRefusal refusal);

// The status line: the refusal's status, for a file followed by the file name.
std::string RefusalStatus(TrustRefusal refusal, std::string_view fileName = {});

// "签名校验拒绝 [code] subject: explanation" and, when given, " (detail)". The subject is the document's
// address or the file's path.
std::string RefusalLogLine(TrustRefusal refusal, std::string_view subject, std::string_view detail = {});

// The refusal that a digest check amounts to; None for a match and for a check stopped by the player.
TrustRefusal RefusalOf(DigestCheck check);
