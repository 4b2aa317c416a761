/*
 * Creates the record on the first call and hands every caller the same object.
 */
#include "core/ProcessExeInfo.h"

AExecutableStructure& ProcessExeInfo()
{
    static AExecutableStructure record;
    return record;
}
