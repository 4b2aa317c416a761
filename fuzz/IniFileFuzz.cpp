// An INI file the player may have edited: read it as the launcher does, write one value and read it back.
#include "ScratchFolder.h"
#include "support/FastIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string& ScratchFile()
{
    static const std::string path = (FuzzScratchFolder("ini-fuzz") / "settings.ini").string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& path = ScratchFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        TFastIniFile ini(path);
        // Every key of every section, as a reader that knows the names would ask.
        std::string section;
        const auto& lines = ini.Lines();
        for (int i = 0; i < lines.Count() && i < 64; ++i) {
            const auto& line = lines[i];
            if (line.kind == ilSection && line.text.size() >= 2) {
                section = line.text.substr(1, line.text.size() - 2);
            } else if (line.kind == ilKey || line.kind == ilUnparsed) {
                ini.ReadString(section, line.text, "");
            }
        }
        ini.ReadInteger("客户端", "默认服务器", 0);
        ini.WriteString("客户端", "默认服务器", "5");
        ini.UpdateFile();
    }
    // What was written is what the next start reads, whatever else the file held.
    TFastIniFile again(path);
    if (again.ReadString("客户端", "默认服务器", "") != "5") {
        std::abort();
    }
    return 0;
}
