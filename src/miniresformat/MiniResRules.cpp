#include "miniresformat/MiniResRules.h"

#include <algorithm>
#include <unordered_map>

namespace miniresformat {

namespace {

bool IsDelimiter(char c)
{
    return c == '/' || c == '\\';
}

std::string Place(const char* list, std::size_t index, std::string_view name)
{
    return std::string(list) + '[' + std::to_string(index) + "] \"" + std::string(name) + "\": ";
}

std::string PartsProblem(const LibraryOutline& library)
{
    if (library.parts.size() > kMaxParts) {
        return "more than " + std::to_string(kMaxParts) + " parts";
    }
    if (library.imageCount > kMaxImages) {
        return "more than " + std::to_string(kMaxImages) + " images";
    }
    for (std::size_t i = 0; i < library.parts.size(); ++i) {
        const PartBounds& part = library.parts[i];
        if (part.end <= part.start || part.end - part.start > kMaxPartBytes) {
            return "part " + std::to_string(i) + " is empty or longer than " + std::to_string(kMaxPartBytes) +
                   " bytes (64 MiB)";
        }
        if (part.end > kMaxLibraryBytes) {
            return "part " + std::to_string(i) + " ends past byte " + std::to_string(kMaxLibraryBytes) +
                   " (4 GiB), which a part cannot address";
        }
    }
    return {};
}

std::string LibrariesProblem(const std::vector<LibraryOutline>& libraries)
{
    if (libraries.size() > kMaxImageFiles) {
        return "more than " + std::to_string(kMaxImageFiles) + " image libraries";
    }
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        const LibraryOutline& library = libraries[i];
        std::string problem = NameProblem(library.name);
        if (problem.empty()) {
            problem = PartsProblem(library);
        }
        if (problem.empty()) {
            const auto [first, added] = seen.emplace(LibraryKey(library.name), i);
            if (!added) {
                problem = "the same name without extension as library \"" + libraries[first->second].name +
                          "\" (letter case does not count), so only one of them could be found";
            }
        }
        if (!problem.empty()) {
            return Place("ImageFiles", i, library.name) + problem;
        }
    }
    return {};
}

std::string PlainFilesProblem(const std::vector<PlainFileOutline>& plainFiles)
{
    if (plainFiles.size() > kMaxPlainFiles) {
        return "more than " + std::to_string(kMaxPlainFiles) + " plain files";
    }
    for (std::size_t i = 0; i < plainFiles.size(); ++i) {
        const PlainFileOutline& file = plainFiles[i];
        std::string problem = NameProblem(file.name);
        if (problem.empty() && (file.size > kMaxPlainFileBytes || file.packedSize > kMaxPlainFileBytes)) {
            problem = "larger than " + std::to_string(kMaxPlainFileBytes) + " bytes (1 GiB), plain or deflated";
        }
        if (!problem.empty()) {
            return Place("PlainFiles", i, file.name) + problem;
        }
    }
    return {};
}

} // namespace

std::string NameProblem(std::string_view name)
{
    if (name.empty()) {
        return "the name is empty";
    }
    if (name.size() > kMaxNameBytes) {
        return "the name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
    }
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':'; })) {
        return "the name holds a control character, DEL or \":\"";
    }
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsDelimiter(name[end])) {
            ++end;
        }
        const std::string_view component = name.substr(begin, end - begin);
        if (component.empty() || component == "." || component == "..") {
            return "the name is not relative, or has an empty, \".\" or \"..\" component";
        }
        begin = end + 1;
    }
    return {};
}

std::string LibraryKey(std::string_view name)
{
    // The extension starts at the last "." after the last delimiter.
    const std::size_t dot = name.rfind('.');
    const std::size_t delimiter = name.find_last_of("/\\");
    const bool hasExtension = dot != std::string_view::npos && (delimiter == std::string_view::npos || dot > delimiter);
    std::string key(hasExtension ? name.substr(0, dot) : name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return key;
}

std::string DescriptionProblem(const DescriptionOutline& outline)
{
    std::string problem = LibrariesProblem(outline.libraries);
    return problem.empty() ? PlainFilesProblem(outline.plainFiles) : problem;
}

} // namespace miniresformat
