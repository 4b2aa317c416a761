// An archive from the network (a game package, an update file): unpacked into a folder, after which
// nothing may exist outside that folder, whatever the entry names, links or headers claim.
#include "ScratchFolder.h"
#include "update/ArchiveEntryPath.h"
#include "update/ArchiveExtractor.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Scratch
{
    fs::path root;
    fs::path archive;
    fs::path target;
};

// Every input is written to a file and unpacked.
const Scratch& ScratchFolders()
{
    static const Scratch scratch = [] {
        Scratch s;
        s.root = FuzzScratchFolder("archive-fuzz");
        s.archive = s.root / "input.archive";
        s.target = s.root / "game";
        fs::create_directories(s.target);
        return s;
    }();
    return scratch;
}

bool IsDriveLetter(const QString& path)
{
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].unicode() < 128 && path[0].isLetter();
}

// The accepted form of a name never leaves its folder.
void CheckConfinement(const QString& name)
{
    const auto confined = ConfineEntryPath(name);
    if (!confined.refusal.isEmpty()) {
        return;
    }
    const QString& relative = confined.relative;
    if (relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')) ||
        relative.contains(QChar(u'\0')) || IsDriveLetter(relative)) {
        std::abort();
    }
    for (const auto& part : relative.split(QLatin1Char('/'))) {
        if (part == QStringLiteral("..")) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckConfinement(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    const auto& scratch = ScratchFolders();
    std::ofstream(scratch.archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ExtractArchive(QString::fromStdString(scratch.archive.string()), QString::fromStdString(scratch.target.string()));
    for (const auto& entry : fs::directory_iterator(scratch.root)) {
        if (entry.path() != scratch.archive && entry.path() != scratch.target) {
            std::cerr << "written outside the target folder: " << entry.path() << "\n";
            std::abort();
        }
    }
    fs::remove_all(scratch.target);
    fs::create_directories(scratch.target);
    return 0;
}
