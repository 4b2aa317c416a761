// The mod information with its "launcher" member: the operator's launcher settings and update list,
// applied to the settings model the way the launcher loads the document.
#include "directory/ServerInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TServerInfo info;
    info.LoadModInfo(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
