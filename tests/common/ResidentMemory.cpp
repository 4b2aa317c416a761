/*
 * Takes the second field of statm, which counts pages: with 4096-byte pages, 100 become 400 KiB.
 */
#include "common/ResidentMemory.h"

#include <unistd.h>

#include <fstream>

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
