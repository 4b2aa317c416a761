#include "skin/SkinCompiler.h"

#include "skinformat/ComponentStreamReader.h"
#include "skinformat/ComponentStreamWriter.h"
#include "skinformat/ComponentText.h"
#include "skinformat/SkinClassNames.h"
#include "skinformat/SkinPackage.h"
#include "support/ByteSource.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A file name made of safe characters only: object and property names come from the package, which
// may be anybody's, and must not steer where files are written.
std::string SafeFileStem(const std::string& objectName, const std::string& propertyName)
{
    std::string stem = objectName.empty() ? "picture" : objectName;
    stem += '_' + propertyName;
    for (char& c : stem) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!safe) {
            c = '_';
        }
    }
    if (stem.size() > 80) {
        stem.resize(80);
    }
    return stem;
}

std::string PathText(const fs::path& path)
{
    auto text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path)
{
    return ReadWholeFile(path.string());
}

void WriteFileBytes(const fs::path& path, const void* data, size_t size)
{
    const fs::path folder = path.parent_path();
    std::error_code folderError;
    if (!folder.empty() && !fs::is_directory(folder) && !fs::create_directories(folder, folderError) && folderError) {
        throw std::runtime_error("cannot create the folder " + folder.string() + ": " + folderError.message());
    }
    fs::path temporary = path;
    temporary += ".part";
    {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            const int reason = errno;
            throw std::runtime_error("cannot create " + temporary.string() +
                                     (reason != 0 ? ": " + std::generic_category().message(reason) : std::string()));
        }
        file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        file.close();
        if (!file) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
    }
}

std::vector<std::uint8_t> CompileSkinFile(const fs::path& textFile, bool raw)
{
    auto bytes = ReadFileBytes(textFile);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    TextParseOptions options;
    options.baseFolder = textFile.parent_path();
    // The window stops reading a skin at a control of a class it has not got; say so here, with the line.
    options.isKnownClass = IsSkinClass;
    ComponentObject root = ParseComponentText(text, options);
    std::vector<std::uint8_t> stream;
    try {
        stream = WriteComponentStream(root);
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(std::string("the skin has no binary form: ") + error.what());
    }
    return raw ? stream : PackSkinPackage(stream);
}

std::string DecompileSkin(const std::vector<std::uint8_t>& input, bool raw, const fs::path& textFile,
                          const fs::path& pictureFolder)
{
    std::vector<std::uint8_t> stream = raw ? input : UnpackSkinPackage(input);
    auto result = ReadComponentStream(stream);
    if (!result.Ok()) {
        throw std::runtime_error("damaged component stream at byte " + std::to_string(result.error->offset) + ": " +
                                 result.error->message);
    }
    if (result.end != stream.size()) {
        throw std::runtime_error("unexpected data after the form description at byte " + std::to_string(result.end));
    }
    TextPrintOptions options;
    std::set<std::string> usedNames;
    fs::path textFolder = fs::absolute(textFile).parent_path();
    if (!pictureFolder.empty()) {
        fs::create_directories(pictureFolder);
        options.savePicture = [&](const PictureValue& picture) -> std::optional<std::string> {
            std::string stem = SafeFileStem(picture.objectName, picture.propertyName);
            std::string extension = ".";
            extension += ImageFormatExtension(picture.format);
            std::string name = stem + extension;
            for (int n = 2; usedNames.count(name) != 0; ++n) {
                name = stem + "_" + std::to_string(n) + extension;
            }
            usedNames.insert(name);
            fs::path file = pictureFolder / name;
            WriteFileBytes(file, picture.imageFile.data(), picture.imageFile.size());
            return PathText(fs::proximate(fs::absolute(file), textFolder));
        };
    }
    return PrintComponentText(result.root, options);
}
