#include "ProcessExeInfo.h"

AExecutableStructure& ProcessExeInfo()
{
    static AExecutableStructure record;
    return record;
}
