#include "minires/MiniResBuilder.h"

#include "platform/AtomicFile.h"
#include "support/Digests.h"
#include "trust/Sha256.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxParts = 65536;
constexpr std::uint64_t kMaxPartBytes = 64ULL * 1024 * 1024;
constexpr std::uint64_t kMaxLibraryBytes = 0xFFFFFFFFULL;
constexpr std::size_t kMaxNameBytes = 200;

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
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWhole(const fs::path& path, std::string_view bytes)
{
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

fs::path IndexFileOf(const fs::path& dataFile, int libKind)
{
    fs::path index = dataFile;
    return index.replace_extension(libKind == 1 ? ".wzx" : ".idx");
}

std::vector<std::uint32_t> ReadImageOffsets(const fs::path& indexFile, std::uint64_t header)
{
    if (!fs::is_regular_file(indexFile)) {
        throw MiniResError("no index file " + indexFile.string() + " beside the library");
    }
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
    int libKind = 0;
    std::vector<std::uint64_t> starts; // part starts, the first at 0
    std::uint64_t size = 0;
    std::vector<std::string> partMd5;
    std::vector<std::string> partSha256;
    std::vector<std::uint32_t> partOfImage;
};

Library CutLibrary(const MiniResOptions& options, const std::string& name, const fs::path& file, int libKind,
                   const std::string& data)
{
    Library library{name, libKind, {0}, data.size(), {}, {}, {}};
    const std::vector<std::uint32_t> offsets = ReadImageOffsets(IndexFileOf(file, libKind), options.indexHeader);
    std::vector<std::uint32_t> sorted(offsets);
    std::sort(sorted.begin(), sorted.end());
    for (const std::uint32_t offset : sorted) {
        if (offset > 0 && offset < data.size() && offset - library.starts.back() >= options.partSize) {
            library.starts.push_back(offset);
        }
    }
    if (library.starts.size() > kMaxParts) {
        throw MiniResError(name + ": more than 65536 parts; choose a larger --part-size");
    }
    for (std::size_t part = 0; part < library.starts.size(); ++part) {
        const std::uint64_t end = part + 1 < library.starts.size() ? library.starts[part + 1] : data.size();
        if (end - library.starts[part] > kMaxPartBytes) {
            throw MiniResError(name + ": an image larger than 64 MiB makes a part too large");
        }
        const std::string_view bytes(data.data() + library.starts[part], end - library.starts[part]);
        library.partMd5.push_back(Md5(bytes));
        library.partSha256.push_back(Sha256(bytes));
        WriteWhole(options.output / (name + std::to_string(part)), bytes);
    }
    for (const std::uint32_t offset : offsets) {
        // An image without data (offset 0 or past the end) belongs to the first part.
        const bool valid = offset > 0 && offset < data.size();
        const auto after = std::upper_bound(library.starts.begin(), library.starts.end(), offset);
        library.partOfImage.push_back(valid ? static_cast<std::uint32_t>(after - library.starts.begin() - 1) : 0);
    }
    return library;
}

struct PlainFile
{
    std::string name;
    std::uint64_t size = 0;
    std::string md5;
    std::uint64_t packedSize = 0;
    std::string packedSha256;
};

PlainFile PackPlainFile(const MiniResOptions& options, const std::string& name, const std::string& data)
{
    uLongf packedLength = compressBound(static_cast<uLong>(data.size()));
    std::string packed(packedLength, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw MiniResError(name + ": cannot deflate");
    }
    packed.resize(packedLength);
    WriteWhole(options.output / (name + ".z"), packed);
    return {name, data.size(), Md5(data), packed.size(), Sha256(packed)};
}

// The name below the input folder with "/" between components, checked as the launcher checks it.
std::string ResourceName(const fs::path& input, const fs::path& file)
{
    const std::string name = file.lexically_relative(input).generic_string();
    if (name.size() > kMaxNameBytes || name.find(':') != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw MiniResError("the file name \"" + name + "\" cannot be served: at most 200 bytes, no \":\"");
    }
    return name;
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
            const std::uint64_t end = p + 1 < library.starts.size() ? library.starts[p + 1] : library.size;
            json << (p == 0 ? "" : ", ") << "{\"Start\": " << library.starts[p] << ", \"End\": " << end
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
    for (const auto& entry : fs::recursive_directory_iterator(options.input)) {
        if (entry.is_regular_file()) {
            files.emplace(ResourceName(options.input, entry.path()), entry.path());
        }
    }
    std::vector<Library> libraries;
    std::vector<PlainFile> plainFiles;
    MiniResSummary summary;
    for (const auto& [name, file] : files) {
        const std::string data = ReadWhole(file);
        const int libKind = LibKindOf(file);
        if (libKind >= 0 && !data.empty()) {
            if (data.size() > kMaxLibraryBytes) {
                throw MiniResError(name + ": a library of more than 4 GiB cannot be cut into parts");
            }
            libraries.push_back(CutLibrary(options, name, file, libKind, data));
            summary.parts += static_cast<int>(libraries.back().starts.size());
        } else {
            plainFiles.push_back(PackPlainFile(options, name, data));
        }
    }
    WriteWhole(options.output / kMiniResDescriptionName, DescriptionText(options, libraries, plainFiles));
    summary.libraries = static_cast<int>(libraries.size());
    summary.plainFiles = static_cast<int>(plainFiles.size());
    return summary;
}
