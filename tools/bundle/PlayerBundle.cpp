/*
 * Gathers a launcher, the files it needs beside it, the Qt run-time and the shared libraries into
 * one relocatable folder, and packs that folder as an archive. MakePlayerBundle checks the request
 * before it writes anything, has BuildFolder fill a folder with the suffix .part, and moves it to
 * the output's place once it is complete. BuildFolder takes the Qt files from QtPrograms, asks
 * LibrariesToCarry what they and the launcher's own files load, and gives the copied ELF files,
 * except the launcher, a run path relative to themselves.
 */
#include "bundle/PlayerBundle.h"

#include "bundle/BundleError.h"
#include "bundle/RunPath.h"
#include "bundle/SharedLibraries.h"
#include "bundle/TarGzArchive.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

// Also the mark by which RefuseToReplace recognises a bundle, so after a change of name, folders
// built under the old one would be refused as foreign.
const char kRuntimeListName[] = "launcher-runtime.txt";

namespace {

namespace fs = std::filesystem;

// Platform plugins a player's session uses: X11 (Wayland sessions run it through XWayland) and the
// offscreen one for a run without a display.
constexpr std::array kPlatformPlugins{"libqxcb.so", "libqoffscreen.so"};
// Plugin kinds carried whole: GL on X11 (the web engine draws with it), pictures of the skin and the page,
// input methods (Chinese text in the account forms) and TLS for https documents.
constexpr std::array kWholePluginKinds{"xcbglintegrations", "imageformats", "platforminputcontexts", "tls"};

// The loader replaces $ORIGIN with the folder of the file that carries the run path.
// RequireLauncherRunPath compares this text exactly, so it has to match what the launcher was
// linked with.
constexpr char kLauncherRunPath[] = "$ORIGIN/lib";

const char kQtConf[] = "[Paths]\n"
                       "Prefix = .\n"
                       "Libraries = lib\n"
                       "Plugins = plugins\n"
                       "LibraryExecutables = libexec\n"
                       "Data = .\n"
                       "Translations = translations\n";
// The helper process reads its own qt.conf beside itself.
const char kHelperQtConf[] = "[Paths]\n"
                             "Prefix = ..\n"
                             "Libraries = lib\n"
                             "Plugins = plugins\n"
                             "LibraryExecutables = libexec\n"
                             "Data = .\n"
                             "Translations = translations\n";

void RequireFile(const fs::path& file, const std::string& what)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        throw BundleError(what + " " + file.string() + " is not a file");
    }
}

void RequireFolder(const fs::path& folder, const std::string& what)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw BundleError(what + " " + folder.string() + " is not a folder");
    }
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream output(file, std::ios::binary);
    output << text;
    // Flushing first brings out errors in the buffered text, such as a full disk. A file that
    // could not be opened is caught here too, since the stream stays in its failed state.
    if (!output.flush()) {
        throw BundleError("cannot write " + file.string());
    }
}

// Copies the file's contents (a symbolic link's target), with owner write permission so that patchelf can
// rewrite the copy.
fs::path CopyInto(const fs::path& source, const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    const fs::path target = folder / name;
    std::error_code error;
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) {
        throw BundleError("cannot copy " + source.string() + " to " + target.string() + ": " + error.message());
    }
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    return target;
}

void CopyFolderContents(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        throw BundleError("cannot copy " + source.string() + " to " + target.string() + ": " + error.message());
    }
}

// Each ELF file to carry with the run path that leads from its folder to lib/.
struct ElfToCarry
{
    fs::path source;
    fs::path folder;
    std::string runPath;
};

// Lists what to carry and leaves the copying to BuildFolder. The platform plugins are required by
// name, while for a whole plugin kind the folder must exist but may be empty.
std::vector<ElfToCarry> QtPrograms(const QtRuntimeFolders& qt, const fs::path& bundle)
{
    std::vector<ElfToCarry> programs;
    const fs::path helper = qt.libraryExecutables / "QtWebEngineProcess";
    RequireFile(helper, "the web engine's helper process");
    programs.push_back({helper, bundle / "libexec", "$ORIGIN/../lib"});
    for (const char* plugin : kPlatformPlugins) {
        const fs::path file = qt.plugins / "platforms" / plugin;
        RequireFile(file, "the platform plugin");
        programs.push_back({file, bundle / "plugins" / "platforms", "$ORIGIN/../../lib"});
    }
    for (const char* kind : kWholePluginKinds) {
        const fs::path folder = qt.plugins / kind;
        RequireFolder(folder, "the plugin folder");
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Takes names that end in .so; a file such as libx.so.debug has the extension .debug
            // and stays out.
            if (entry.is_regular_file() && entry.path().extension() == ".so") {
                programs.push_back({entry.path(), bundle / "plugins" / kind, "$ORIGIN/../../lib"});
            }
        }
    }
    return programs;
}

std::map<std::string, fs::path> LibrariesToCarry(const std::vector<fs::path>& users)
{
    std::map<std::string, fs::path> carried;
    for (const fs::path& user : users) {
        for (const auto& [soname, file] : ResolvedLibraries(user)) {
            if (!IsPlayerSystemLibrary(soname)) {
                // emplace keeps the first entry, so when two users resolve a soname to different
                // files, the earlier user's file is carried.
                carried.emplace(soname, file);
            }
        }
    }
    for (const auto& [library, companions] : LibraryCompanions()) {
        const auto found = carried.find(library);
        if (found == carried.end()) {
            continue;
        }
        for (const std::string& companion : companions) {
            // A companion is looked for in the folder its library was resolved to: libnss3.so in
            // /usr/lib/nss leads to /usr/lib/nss/libsoftokn3.so. One that is not there is skipped.
            const fs::path file = found->second.parent_path() / companion;
            if (fs::exists(file)) {
                carried.emplace(companion, file);
            }
        }
    }
    return carried;
}

std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BuildFolder(const BundleRequest& request, const fs::path& bundle)
{
    const std::string launcherName = request.launcher.filename().string();
    CopyInto(request.launcher, bundle, launcherName);
    for (const fs::path& beside : {request.webViewModule, request.pageProgram}) {
        SetRunPath(CopyInto(beside, bundle, beside.filename().string()), kLauncherRunPath);
    }

    const std::vector<ElfToCarry> programs = QtPrograms(request.qt, bundle);
    // Libraries are resolved for the installed files and not for the copies, whose run paths
    // already point to the bundle's lib folder, which is filled only below.
    std::vector<fs::path> users{request.launcher, request.webViewModule, request.pageProgram};
    for (const ElfToCarry& program : programs) {
        SetRunPath(CopyInto(program.source, program.folder, program.source.filename().string()), program.runPath);
        users.push_back(program.source);
    }
    for (const auto& [soname, file] : LibrariesToCarry(users)) {
        // The copy is named by its soname, since that is what the loader searches for, even where
        // the source is a link to a file with a longer version. The libraries share one folder, so
        // $ORIGIN alone leads from one to another.
        SetRunPath(CopyInto(file, bundle / "lib", soname), "$ORIGIN");
    }

    const fs::path resources = request.qt.data / "resources";
    RequireFolder(resources, "the web engine's resources");
    CopyFolderContents(resources, bundle / "resources");
    const fs::path locales = request.qt.translations / "qtwebengine_locales";
    RequireFolder(locales, "the web engine's locales");
    CopyFolderContents(locales, bundle / "translations" / "qtwebengine_locales");

    WriteText(bundle / "qt.conf", kQtConf);
    WriteText(bundle / "libexec" / "qt.conf", kHelperQtConf);

    std::ostringstream list;
    // Runs after everything else is in place, so that the list is complete. The list file itself
    // is not on disk yet and is therefore added by hand below. The launcher is matched by its
    // relative path, so a file of the same name in a subfolder would still be listed.
    for (const fs::path& file : FilesBelow(bundle)) {
        if (file != launcherName) {
            list << file.generic_string() << '\n';
        }
    }
    list << kRuntimeListName << '\n';
    WriteText(bundle / kRuntimeListName, list.str());
}

bool Inside(const fs::path& file, const fs::path& folder)
{
    const fs::path inner = fs::weakly_canonical(fs::absolute(file));
    const fs::path outer = fs::weakly_canonical(fs::absolute(folder));
    // Compares whole path components, not characters. For the folder /out/player, the path
    // /out/player/launcher uses up all the folder's components and is inside, while
    // /out/player2/launcher differs at player2 and is not. weakly_canonical has resolved links
    // before this and accepts an output that does not exist yet.
    const auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

// A bundle made before is replaced as a whole; anything else in the output's place is the operator's and
// stays: an empty folder, or one that is not a bundle, or one that holds the inputs.
void RefuseToReplace(const BundleRequest& request)
{
    for (const fs::path& input : {request.launcher, request.webViewModule, request.pageProgram}) {
        if (Inside(input, request.output)) {
            throw BundleError("the output folder " + request.output.string() + " holds " + input.string() +
                              ": write the bundle somewhere else");
        }
    }
    std::error_code error;
    if (!fs::exists(request.output, error)) {
        return;
    }
    if (!fs::is_directory(request.output, error)) {
        throw BundleError(request.output.string() + " is a file, not a bundle folder");
    }
    if (!fs::is_empty(request.output, error) && !fs::exists(request.output / kRuntimeListName, error)) {
        throw BundleError(request.output.string() + " is a folder that is not a player bundle (it has no " +
                          kRuntimeListName + "): remove it or choose another");
    }
}

// The system's loader finds the bundle's libraries before any launcher code runs, so the launcher must
// already look beside itself; it is not rewritten here, since that would move the record appended to it.
void RequireLauncherRunPath(const fs::path& launcher)
{
    const std::string runPath = ReadRunPath(launcher);
    std::set<std::string> runPaths;
    // Splits at the colons and accepts the wanted entry at any position, so "$ORIGIN/lib:/opt/qt"
    // passes. An empty run path gives one empty part and is refused.
    for (std::istringstream parts(runPath); !parts.eof();) {
        std::string part;
        std::getline(parts, part, ':');
        runPaths.insert(part);
    }
    if (runPaths.count(kLauncherRunPath) == 0) {
        throw BundleError(launcher.string() + " has the run path \"" + runPath + "\", not " + kLauncherRunPath +
                          ": pack a launcher of this release (cmake --install)");
    }
}

// The launcher keeps its file name in the bundle, so it must not be one of the run-time's.
void RequireFreeName(const BundleRequest& request)
{
    const std::string launcherName = request.launcher.filename().string();
    const std::string moduleName = request.webViewModule.filename().string();
    const std::string pageProgramName = request.pageProgram.filename().string();
    for (const std::string& taken : {std::string("lib"), std::string("plugins"), std::string("libexec"),
                                     std::string("resources"), std::string("translations"), std::string("qt.conf"),
                                     std::string(kRuntimeListName), moduleName, pageProgramName}) {
        // The launcher shares the bundle's top folder with these names; one called qt.conf, for
        // example, would be overwritten when the Qt settings are written.
        if (launcherName == taken) {
            throw BundleError("the launcher's file name " + launcherName +
                              " is taken by the bundle's run-time: pack it under another name");
        }
    }
}

} // namespace

BundleResult MakePlayerBundle(const BundleRequest& request)
{
    RequireFile(request.launcher, "the packed launcher");
    RequireFile(request.webViewModule, "the web view module");
    RequireFile(request.pageProgram, "the page program");
    RequireLauncherRunPath(request.launcher);
    // A path such as out/ has an empty file name, and the suffixes added below would then give
    // out/.part, inside the folder itself, instead of a sibling.
    if (request.output.filename().empty()) {
        throw BundleError("the output folder needs a name: " + request.output.string());
    }
    RequireFreeName(request);
    RefuseToReplace(request);

    BundleResult result;
    result.folder = request.output;
    result.archive = request.output.string() + ".tar.gz";
    // A sibling of the output, so that the rename below stays within one parent folder. What an
    // interrupted run left there is cleared first, or it would end up in the new bundle and its
    // list.
    const fs::path part = request.output.string() + ".part";
    std::error_code ignored;
    fs::remove_all(part, ignored);
    try {
        fs::create_directories(part);
        BuildFolder(request, part);
    } catch (...) {
        fs::remove_all(part, ignored);
        throw;
    }
    // The earlier bundle is removed only once the new one is complete, and it has to be removed,
    // because a rename cannot replace a folder that has contents.
    fs::remove_all(request.output);
    fs::rename(part, request.output);
    // Runs after the rename because WriteTarGz takes the archive's top folder name from this path,
    // which would otherwise end in .part. If it throws, the new folder stays in place.
    WriteTarGz(request.output, result.archive);

    for (const fs::path& file : FilesBelow(request.output)) {
        ++result.files;
        result.unpackedBytes += fs::file_size(request.output / file);
    }
    result.archiveBytes = fs::file_size(result.archive);
    return result;
}
