// The operator's JSON server list, as fetched over HTTP. Whatever the fast reader accepts, the full parser
// must accept too and read the same way.
#include "directory/JsonFields.h"
#include "directory/ServerListFields.h"
#include "directory/Srvlist.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TSrvlist list;
    list.InitServerLst(bytes);

    if (const std::optional<TServerListFields> fast =
            ScanServerList(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        QString error;
        const std::optional<QJsonObject> root = ParseJsonObject(bytes, error);
        if (!root || !(*fast == ServerListFieldsOf(*root))) {
            std::abort();
        }
    }
    return 0;
}
