#include "core/ExeInfo.h"
#include "core/ServerListRetrieval.h"

ServerListAddresses ReadServerListAddresses()
{
    // A failed read asks the application to end and leaves the record empty, which selects the local
    // list until it does.
    AExecutableStructure record;
    ReadExeInfo(record);
    return {QString::fromStdString(record.ServerListURL), QString::fromStdString(record.ServerListURL2),
            QString::fromStdString(record.ServerListURL3)};
}
