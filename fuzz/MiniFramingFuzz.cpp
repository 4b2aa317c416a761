// What a micro-client game client sends: text cut into "#...!" frames of coded 213-byte requests, taken off
// the session buffer the way the channel does, one read event after another.
#include "game/MiniRecords.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Each pass is one read event; a pass that takes nothing off ends it.
    for (qsizetype before = -1; buffer.size() != before;) {
        before = buffer.size();
        TakeMiniRecords(buffer, [](const TMiniRecordBytes& record) { DecodeRequestRecord(record); });
    }
    return 0;
}
