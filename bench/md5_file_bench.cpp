// MD5OfFile against md5sum over the same file in one run (goal: at most 0.9 of its time).
//
// Usage: md5_file_bench [file] [runs]   (see FileDigestBench.h)

#include "FileDigestBench.h"
#include "support/Digests.h"

int main(int argc, char** argv)
{
    return filedigestbench::Run(
        argc, argv, {"MD5OfFile", "md5sum", 32, 0.90, [](const std::string& path) { return MD5OfFile(path); }});
}
