#pragma once

#include "trust/SerialStore.h"
#include "trust/TrustRefusal.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

// Against rollback and freeze: every signed document carries, in its top-level JSON object, "serial" (a
// whole number the operator raises with every publication) and "expires" (UTC, "2027-01-31T00:00:00Z").
// An expired document is refused, and so is one whose serial is lower than the highest the launcher has
// accepted from the same address: an attacker who replays an old signed document gets nowhere.

// Serials are whole JSON numbers from 0 to 2^53, the range in which every number is exact.
inline constexpr std::int64_t kLargestSerial = std::int64_t{1} << 53;

struct DocumentFreshness
{
    TrustRefusal refusal = TrustRefusal::None;
    std::int64_t serial = -1;
    // Seconds since 1970, UTC.
    std::int64_t expires = 0;
    // For the log line of a refusal: what was found.
    QString detail;

    bool Fresh() const { return refusal == TrustRefusal::None; }
};

// Checks the document as of `nowSeconds` (since 1970, UTC) against the serials accepted so far. The
// document counts as expired from the second its "expires" names. Accepting it is the caller's: record
// its serial with SerialStore::Record.
DocumentFreshness CheckDocumentFreshness(const QByteArray& document, std::string_view address, std::int64_t nowSeconds,
                                         const SerialStore& serials);
