#include "minires/MiniResBuilder.h"

#include "miniresformat/MiniResRules.h"
#include "platform/AtomicFile.h"
#include "support/Digests.h"
#include "trust/Sha256.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

using miniresformat::kMaxPartBytes;

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw MiniResError("cannot read " + path.string());
    }
    std::ostringstream bytes;
    // For an empty file this inserts nothing and sets the fail bit of the string stream, but str()
    // still returns an empty string, so empty files are read correctly.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWhole(const fs::path& path, std::string_view bytes)
{
    // Resource names may contain "/", so the output mirrors the input's subfolders and they may
    // not exist yet.
    fs::create_directories(path.parent_path());
    platform::ReplaceFileContents(path.string(), bytes);
}

std::string Md5(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::string digest = MD5OfBytes(std::span(data, bytes.size()));
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::tolower(c); });
    return digest;
}

// The SHA-256 that a launcher with operator keys checks a downloaded part or ".z" file against.
std::string Sha256(std::string_view bytes)
{
    return Sha256Hex(Sha256OfBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

std::string JsonText(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// 1: a WZL library, 0: a DATA library, -1: not a library.
int LibKindOf(const fs::path& file)
{
    const std::string extension = Upper(file.extension().string());
    return extension == ".WZL" ? 1 : extension == ".DATA" ? 0 : -1;
}

// Every input file by its name in upper case, so that an index file is found whatever its letter case
// (a "HUM.WZL" beside "Hum.wzx" is common in copies made on Windows).
using FilesByUpperName = std::multimap<std::string, fs::path>;

fs::path IndexFileOf(const FilesByUpperName& files, const std::string& name, int libKind)
{
    const std::string wanted = Upper(fs::path(name).replace_extension(libKind == 1 ? ".wzx" : ".idx").generic_string());
    const auto [first, last] = files.equal_range(wanted);
    if (first == last) {
        throw MiniResError("no index file " + fs::path(wanted).filename().string() + " beside the library " + name +
                           " (letter case does not count)");
    }
    if (std::next(first) != last) {
        throw MiniResError("more than one index file beside the library " + name +
                           " whose names differ only in letter case: " + first->second.string() + ", " +
                           std::next(first)->second.string());
    }
    return first->second;
}

std::vector<std::uint32_t> ReadImageOffsets(const fs::path& indexFile, std::uint64_t header)
{
    const std::string index = ReadWhole(indexFile);
    if (index.size() < header || (index.size() - header) % 4 != 0) {
        throw MiniResError(indexFile.string() + ": not a header of " + std::to_string(header) +
                           " bytes followed by 32-bit offsets (see --index-header)");
    }
    std::vector<std::uint32_t> offsets;
    for (std::size_t at = header; at < index.size(); at += 4) {
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            offset |= static_cast<std::uint32_t>(static_cast<unsigned char>(index[at + i])) << (8 * i);
        }
        offsets.push_back(offset);
    }
    return offsets;
}

struct Library
{
    std::string name;
    fs::path file;
    int libKind = 0;
    std::vector<std::uint64_t> starts; // part starts, the first at 0
    std::uint64_t size = 0;
    std::vector<std::string> partMd5;
    std::vector<std::string> partSha256;
    std::vector<std::uint32_t> partOfImage;

    std::uint64_t EndOf(std::size_t part) const { return part + 1 < starts.size() ? starts[part + 1] : size; }
};

// Where the parts of a library begin and which part holds each image; from its index and size alone, so
// that the whole description can be checked before anything is written.
Library PlanLibrary(const MiniResOptions& options, const FilesByUpperName& files, const std::string& name,
                    const fs::path& file, int libKind, std::uint64_t size)
{
    Library library{name, file, libKind, {0}, size, {}, {}, {}};
    const std::vector<std::uint32_t> offsets = ReadImageOffsets(IndexFileOf(files, name, libKind), options.indexHeader);
    std::vector<std::uint32_t> sorted(offsets);
    std::sort(sorted.begin(), sorted.end());
    for (const std::uint32_t offset : sorted) {
        if (offset > 0 && offset < size && offset - library.starts.back() >= options.partSize) {
            library.starts.push_back(offset);
        }
    }
    for (const std::uint32_t offset : offsets) {
        // An image without data (offset 0 or past the end) belongs to the first part.
        const bool valid = offset > 0 && offset < size;
        const auto after = std::upper_bound(library.starts.begin(), library.starts.end(), offset);
        library.partOfImage.push_back(valid ? static_cast<std::uint32_t>(after - library.starts.begin() - 1) : 0);
    }
    return library;
}

void WriteLibraryParts(const MiniResOptions& options, Library& library)
{
    const std::string data = ReadWhole(library.file);
    if (data.size() != library.size) {
        throw MiniResError(library.file.string() + " changed while it was read");
    }
    for (std::size_t part = 0; part < library.starts.size(); ++part) {
        const std::string_view bytes(data.data() + library.starts[part], library.EndOf(part) - library.starts[part]);
        library.partMd5.push_back(Md5(bytes));
        library.partSha256.push_back(Sha256(bytes));
        WriteWhole(options.output / (library.name + std::to_string(part)), bytes);
    }
}

struct PlainFile
{
    std::string name;
    fs::path file;
    std::uint64_t size = 0;
    std::string md5;
    std::uint64_t packedSize = 0;
    std::string packedSha256;
};

void PackPlainFile(const MiniResOptions& options, PlainFile& file)
{
    const std::string data = ReadWhole(file.file);
    const std::string& name = file.name;
    uLongf packedLength = compressBound(static_cast<uLong>(data.size()));
    std::string packed(packedLength, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw MiniResError(name + ": cannot deflate");
    }
    packed.resize(packedLength);
    WriteWhole(options.output / (name + ".z"), packed);
    file.size = data.size();
    file.md5 = Md5(data);
    file.packedSize = packed.size();
    file.packedSha256 = Sha256(packed);
}

miniresformat::DescriptionOutline OutlineOf(const std::vector<Library>& libraries,
                                            const std::vector<PlainFile>& plainFiles)
{
    miniresformat::DescriptionOutline outline;
    for (const Library& library : libraries) {
        miniresformat::LibraryOutline& entry = outline.libraries.emplace_back();
        entry.name = library.name;
        for (std::size_t part = 0; part < library.starts.size(); ++part) {
            entry.parts.push_back({library.starts[part], library.EndOf(part)});
        }
        entry.imageCount = library.partOfImage.size();
    }
    for (const PlainFile& file : plainFiles) {
        outline.plainFiles.push_back({file.name, file.size, file.packedSize});
    }
    return outline;
}

void Check(const miniresformat::DescriptionOutline& outline)
{
    const std::string problem = miniresformat::DescriptionProblem(outline);
    if (!problem.empty()) {
        throw MiniResError("the launcher would refuse the description: " + problem);
    }
}

// Whether a file in the output folder looks like something this tool writes: the description, a part of a
// library ("<name>.wzl<n>", "<name>.data<n>") or a deflated file ("<name>.z").
bool LooksWritten(const std::string& relative)
{
    if (relative == kMiniResDescriptionName || relative.ends_with(".z")) {
        return true;
    }
    const std::string extension = Upper(fs::path(relative).extension().string());
    for (const std::string_view kind : {std::string_view(".WZL"), std::string_view(".DATA")}) {
        if (extension.size() > kind.size() && extension.starts_with(kind) &&
            std::all_of(extension.begin() + static_cast<std::ptrdiff_t>(kind.size()), extension.end(),
                        [](unsigned char c) { return std::isdigit(c); })) {
            return true;
        }
    }
    return false;
}

// Removes what an earlier run left that this one will not write again (parts of libraries that have fewer
// parts now, files that are gone), so that the folder holds exactly what the new description names. The
// old description goes first: a run that fails later leaves no description naming files that changed.
// The input folder may lie inside the output folder: nothing in it is ever removed.
void ClearStaleOutput(const fs::path& output, const fs::path& input, const std::set<std::string>& written)
{
    if (!fs::is_directory(output)) {
        return;
    }
    fs::remove(output / kMiniResDescriptionName);
    const fs::path keep = fs::weakly_canonical(input);
    std::vector<fs::path> stale;
    for (auto entry = fs::recursive_directory_iterator(output); entry != fs::recursive_directory_iterator(); ++entry) {
        if (entry->is_directory() && fs::weakly_canonical(entry->path()) == keep) {
            entry.disable_recursion_pending();
            continue;
        }
        const std::string relative = entry->path().lexically_relative(output).generic_string();
        if (entry->is_regular_file() && LooksWritten(relative) && !written.contains(relative)) {
            stale.push_back(entry->path());
        }
    }
    for (const fs::path& file : stale) {
        fs::remove(file);
        // Folders that held only stale files go with them.
        for (fs::path folder = file.parent_path(); folder != output && fs::is_empty(folder);
             folder = folder.parent_path()) {
            fs::remove(folder);
        }
    }
}

std::string DescriptionText(const MiniResOptions& options, const std::vector<Library>& libraries,
                            const std::vector<PlainFile>& plainFiles)
{
    std::ostringstream json;
    json << "{\n";
    if (options.serial) {
        json << "  \"serial\": " << *options.serial << ",\n";
    }
    if (!options.expires.empty()) {
        json << "  \"expires\": " << JsonText(options.expires) << ",\n";
    }
    json << "  \"NamePrefix\": " << JsonText(options.namePrefix) << ",\n  \"ImageFiles\": [";
    for (std::size_t l = 0; l < libraries.size(); ++l) {
        const Library& library = libraries[l];
        json << (l == 0 ? "\n" : ",\n") << "    {\"FileName\": " << JsonText(library.name)
             << ", \"LibKind\": " << library.libKind << ",\n     \"Parts\": [";
        for (std::size_t p = 0; p < library.starts.size(); ++p) {
            json << (p == 0 ? "" : ", ") << "{\"Start\": " << library.starts[p] << ", \"End\": " << library.EndOf(p)
                 << ", \"MD5\": \"" << library.partMd5[p] << "\", \"Sha256\": \"" << library.partSha256[p] << "\"}";
        }
        json << "],\n     \"PartOfImage\": [";
        for (std::size_t i = 0; i < library.partOfImage.size(); ++i) {
            json << (i == 0 ? "" : ",") << library.partOfImage[i];
        }
        json << "]}";
    }
    json << "\n  ],\n  \"PlainFiles\": [";
    for (std::size_t f = 0; f < plainFiles.size(); ++f) {
        const PlainFile& file = plainFiles[f];
        json << (f == 0 ? "\n" : ",\n") << "    {\"FileName\": " << JsonText(file.name) << ", \"Size\": " << file.size
             << ", \"MD5\": \"" << file.md5 << "\", \"PackedSize\": " << file.packedSize << ", \"PackedSha256\": \""
             << file.packedSha256 << "\"}";
    }
    json << "\n  ]\n}\n";
    return json.str();
}

} // namespace

MiniResSummary BuildMiniResources(const MiniResOptions& options)
{
    if (!fs::is_directory(options.input)) {
        throw MiniResError("the input " + options.input.string() + " is not a folder");
    }
    const std::string input = fs::weakly_canonical(options.input).generic_string() + '/';
    const std::string output = fs::weakly_canonical(options.output).generic_string() + '/';
    if (output.starts_with(input)) {
        throw MiniResError("the output folder must not lie inside the input folder");
    }
    if (options.partSize == 0 || options.partSize > kMaxPartBytes) {
        throw MiniResError("--part-size must lie between 1 byte and 64 MiB");
    }
    std::map<std::string, fs::path> files;
    FilesByUpperName filesByUpperName;
    for (const auto& entry : fs::recursive_directory_iterator(options.input)) {
        if (entry.is_regular_file()) {
            const std::string name = entry.path().lexically_relative(options.input).generic_string();
            files.emplace(name, entry.path());
            filesByUpperName.emplace(Upper(name), entry.path());
        }
    }
    std::vector<Library> libraries;
    std::vector<PlainFile> plainFiles;
    std::set<std::string> written{kMiniResDescriptionName};
    for (const auto& [name, file] : files) {
        const std::uint64_t size = fs::file_size(file);
        const int libKind = LibKindOf(file);
        if (libKind >= 0 && size > 0) {
            libraries.push_back(PlanLibrary(options, filesByUpperName, name, file, libKind, size));
            for (std::size_t part = 0; part < libraries.back().starts.size(); ++part) {
                written.insert(name + std::to_string(part));
            }
        } else {
            // The deflated size is known only once written; it is checked again then.
            plainFiles.push_back({name, file, size, {}, 0, {}});
            written.insert(name + ".z");
        }
    }
    Check(OutlineOf(libraries, plainFiles));
    ClearStaleOutput(options.output, options.input, written);
    MiniResSummary summary;
    for (Library& library : libraries) {
        WriteLibraryParts(options, library);
        summary.parts += static_cast<int>(library.starts.size());
    }
    for (PlainFile& file : plainFiles) {
        PackPlainFile(options, file);
    }
    Check(OutlineOf(libraries, plainFiles));
    const std::string description = DescriptionText(options, libraries, plainFiles);
    if (description.size() > miniresformat::kMaxDocumentBytes) {
        throw MiniResError("the description would be larger than " + std::to_string(miniresformat::kMaxDocumentBytes) +
                           " bytes, which the launcher refuses; choose a larger --part-size");
    }
    WriteWhole(options.output / kMiniResDescriptionName, description);
    summary.libraries = static_cast<int>(libraries.size());
    summary.plainFiles = static_cast<int>(plainFiles.size());
    return summary;
}
