// Sha256OfFile, which checks every file a launcher with operator keys installs, against sha256sum over the
// same file in one run (goal: no slower, ratio at most 1.0).
//
// Usage: sha256_file_bench [file] [runs]   (see FileDigestBench.h)

#include "FileDigestBench.h"
#include "trust/Sha256.h"

int main(int argc, char** argv)
{
    return filedigestbench::Run(argc, argv, {"Sha256OfFile", "sha256sum", 64, 1.0, [](const std::string& path) {
                                                 std::string hex = Sha256Hex(Sha256OfFile(path));
                                                 std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) {
                                                     return static_cast<char>(std::toupper(c));
                                                 });
                                                 return hex;
                                             }});
}
