// launcher-pack: makes an operator's copy of the launcher and looks into one.

#include "deployment/DeploymentSettings.h"
#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "launcherrecord/ExecutableRecord.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "pack/LauncherBinary.h"
#include "pack/OperatorConfig.h"
#include "pack/PackError.h"
#include "platform/DebugLog.h"
#include "support/ByteSource.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Inspect also returns this, without an exception, for a copy whose trust keys are damaged.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kHelp[] = R"(Usage:
  launcher-pack --binary <launcher> --config <operator.ini> [--skin <skin package>]
                [--trust-key <operator.pub>]... --output <file>
  launcher-pack --inspect <file> [--show-secrets]
  launcher-pack --encipher-text <text | ->
  launcher-pack --help

--verbose (with any of them) also shows the launcher library's diagnostic lines on standard error.

Packing writes the operator's copy: the launcher, the skin package, the enciphered 1432-byte
configuration record and the 8-byte tail record, and makes it executable. Without --skin the record's
nSkinOffset and nSkinSize are 0.

  --binary   the launcher as built. An ELF file must carry the launcher's note (description
             "游戏登陆器"); a Windows program must have a PE header (its version resource is not
             checked) and must not be signed yet: sign the packed copy. A copy packed before is
             packed again from its original size, its old skin and record dropped.
  --config   UTF-8 text, one "Field=value" per line, every field present (values may be empty):
             sTitle, ServerListURL, ServerListURL2, ServerListURL3, sAppName, sHomePage,
             sConfigAddress, sGameAddress, sSignKey, nGMNum, nGMChannel. Lines starting with ";"
             or "#" are comments. Texts must fit their fields in the ANSI code page (sTitle 100
             bytes, the three server list addresses 255, sAppName 20, the others 100).
  --skin     the compiled skin package (launcher-skin).
  --trust-key  an operator's Ed25519 public key (PEM, "launcher-sign keygen" writes it); at most
             two, for moving from one key to the next. A copy with keys accepts only documents
             signed with one of them and files whose SHA-256 a signed document names. Without
             --trust-key the copy checks no signatures, exactly as before. Keys are not carried
             over from a packed copy given as --binary: give them again.
  --output   the file to write; written whole or not at all.

--inspect deciphers the record of a packed copy and prints it in the --config form (the signing
key only with --show-secrets), with the fingerprints (SHA-256 of the raw 32-byte key) of its trust
keys as comments.

--encipher-text enciphers a text with LongKeyText and prints it as base64: the form of the
handshake key texts and of the server transport keys. "-" reads the text from the first line of
standard input, which keeps it out of the process list and the shell history.
)";

struct Arguments
{
    std::map<std::string, std::string> values;
    std::vector<std::string> trustKeys;
    bool showSecrets = false;
    bool help = false;
    bool verbose = false;
};

Arguments ParseArguments(int argc, char** argv)
{
    static const std::vector<std::string> kWithValue = {"--binary", "--config",  "--skin",
                                                        "--output", "--inspect", "--encipher-text"};
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            arguments.help = true;
        } else if (name == "--show-secrets") {
            arguments.showSecrets = true;
        } else if (name == "--verbose") {
            arguments.verbose = true;
        } else if (name == "--trust-key") {
            if (!value && i + 1 >= argc) {
                throw PackError(name + " needs a value");
            }
            arguments.trustKeys.push_back(value ? *value : argv[++i]);
        } else if (std::find(kWithValue.begin(), kWithValue.end(), name) != kWithValue.end()) {
            if (!value) {
                if (i + 1 >= argc) {
                    throw PackError(name + " needs a value");
                }
                value = argv[++i];
            }
            if (!arguments.values.emplace(name, *value).second) {
                throw PackError(name + " is given twice");
            }
        } else {
            throw PackError("unknown argument \"" + name + "\"");
        }
    }
    return arguments;
}

// The rethrow matters: main catches only PackError, so a plain runtime_error from the read would
// escape it. LoadLauncherBinary and the skin reading in Pack do the same.
std::string ReadText(const std::string& path)
{
    try {
        const auto bytes = ReadWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::runtime_error& error) {
        throw PackError(error.what());
    }
}

// Writes through a temporary file beside the target, so that a failure leaves no half-written copy.
void WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const fs::path target(path);
    // In the same folder as the target, so the rename stays within one file system and need not
    // copy any data.
    const fs::path partial = target.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw PackError("cannot write " + partial.string() + ": " + std::strerror(errno));
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only now; the state is therefore
        // tested after the close and not just after the write.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw PackError("cannot write " + partial.string());
        }
    }
    std::error_code error;
    // Mode 0755, set while the file still has its temporary name, so the target never appears
    // without its execute permission. If this fails, the rename is skipped.
    fs::permissions(partial,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    error);
    if (!error) {
        fs::rename(partial, target, error);
    }
    if (error) {
        std::error_code ignored;
        // Uses its own error code so that a failed removal does not replace the reason reported in
        // the message.
        fs::remove(partial, ignored);
        throw PackError("cannot write " + path + ": " + error.message());
    }
}

// The public keys of the files, checked before anything is written.
std::vector<Ed25519PublicKey> ReadTrustKeyFiles(const std::vector<std::string>& paths)
{
    // Counted before any file is opened. No paths give an empty list, which packs a copy without
    // signature checks.
    if (paths.size() > kMaxTrustKeys) {
        throw PackError("at most " + std::to_string(kMaxTrustKeys) + " --trust-key are carried (the key in use and " +
                        "the next one)");
    }
    std::vector<Ed25519PublicKey> keys;
    for (const std::string& path : paths) {
        std::string error;
        const auto key = ParsePublicKeyPem(ReadText(path), error);
        if (!key) {
            throw PackError(path + " is no Ed25519 public key: " + error);
        }
        // Compares the keys themselves, not the paths, so two files holding one key are caught
        // too.
        if (std::find(keys.begin(), keys.end(), *key) != keys.end()) {
            throw PackError(path + " is the same key as an earlier --trust-key");
        }
        keys.push_back(*key);
    }
    return keys;
}

// Gathers and checks every input, builds the whole copy in memory, and only then calls
// WriteExecutable. Keep that order: a bad configuration, key, launcher or skin then leaves an
// existing output file as it was.
int Pack(const Arguments& arguments)
{
    for (const char* required : {"--binary", "--config", "--output"}) {
        if (!arguments.values.contains(required)) {
            throw PackError(std::string(required) + " is missing (see --help)");
        }
    }
    const std::string configPath = arguments.values.at("--config");
    const AExecutableStructure record = ParseOperatorConfig(ReadText(configPath), configPath);
    const std::vector<Ed25519PublicKey> trustKeys = ReadTrustKeyFiles(arguments.trustKeys);
    const LauncherBinary launcher = LoadLauncherBinary(arguments.values.at("--binary"));
    std::vector<std::uint8_t> skin;
    if (const auto it = arguments.values.find("--skin"); it != arguments.values.end()) {
        try {
            skin = ReadWholeFile(it->second);
        } catch (const std::runtime_error& error) {
            throw PackError(error.what());
        }
        // Without --skin the vector also stays empty, so an empty file would pass for a copy
        // packed without a skin; it is refused instead.
        if (skin.empty()) {
            throw PackError(it->second + " is empty: not a skin package");
        }
    }
    std::vector<std::uint8_t> packed;
    try {
        // Only std::length_error is translated here; another exception type from the packing would
        // not reach the handler in main.
        packed = PackExecutable(launcher.original, skin, record, trustKeys);
    } catch (const std::length_error& error) {
        throw PackError(error.what());
    }
    const std::string& output = arguments.values.at("--output");
    WriteExecutable(output, packed);
    // For a copy packed before, the size printed is that of the launcher part after the cut, not
    // that of the file given.
    std::cout << "Packed " << launcher.description << (launcher.wasPacked ? ", repacked from its original " : ", ")
              << launcher.original.size() << " bytes";
    if (!skin.empty()) {
        std::cout << ", skin package of " << skin.size() << " bytes";
    }
    for (const Ed25519PublicKey& key : trustKeys) {
        std::cout << ", trust key " << KeyFingerprint(key);
    }
    std::cout << ", title \"" << record.sTitle << "\" -> " << output << "\n";
    return 0;
}

// Prints a packed copy's record. Lines about the file start with "; ", which ParseOperatorConfig
// skips, so the output can be saved and given as --config; if a signing key is set, that takes
// --show-secrets.
int Inspect(const Arguments& arguments)
{
    const std::string& path = arguments.values.at("--inspect");
    std::string error;
    const auto file = FileByteSource::Open(path, error);
    if (!file) {
        throw PackError(error);
    }
    // Comes first because the search for the record takes it as an argument; LoadLauncherBinary
    // passes 0 there instead, since it refuses signed programs.
    const std::int64_t adjustment = GetCertificateAdjustment(*file);
    const EmbeddedRecord embedded = ReadEmbeddedRecord(*file, adjustment);
    // Past this check the code reads `embedded.tail` without testing it, so it relies on a record
    // being reported only together with its tail.
    if (!embedded.record) {
        throw PackError(path + ": " + embedded.error);
    }
    std::cout << "; " << path << ": " << file->Size() << " bytes, launcher part " << embedded.tail->FileSize
              << " bytes, record at " << embedded.recordOffset << ", certificate adjustment " << adjustment << "\n";
    const TrustKeys trust = ReadTrustKeys(*file, embedded);
    switch (trust.state) {
    case TrustKeysState::None:
        std::cout << "; no trust keys: documents and files are not checked against signatures\n";
        break;
    case TrustKeysState::Found:
        for (std::size_t i = 0; i < trust.keys.size(); ++i) {
            std::cout << "; trust key " << i + 1 << " SHA-256 " << KeyFingerprint(trust.keys[i]) << "\n";
        }
        break;
    // Not treated as an exception: the configuration is still printed below, while the exit status
    // becomes 1 so that a script notices.
    case TrustKeysState::Damaged:
        std::cout << "; " << trust.error << ": this copy refuses every document\n";
        break;
    }
    std::cout << FormatOperatorConfig(*embedded.record, arguments.showSecrets);
    return trust.state == TrustKeysState::Damaged ? kFailed : 0;
}

int EncipherTextCommand(const Arguments& arguments)
{
    std::string text = arguments.values.at("--encipher-text");
    // getline drops the "\n", and one trailing "\r" from a CRLF line goes too; other spaces are
    // kept and enciphered. A text that is itself "-" can only be given through standard input.
    if (text == "-") {
        std::getline(std::cin, text);
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    if (text.empty()) {
        throw PackError("the text to encipher is empty");
    }
    // The same round trip as in CheckText. Without it, broken bytes would be altered by the
    // conversion and the altered text enciphered without a word.
    if (Utf16ToUtf8(Utf8ToUtf16(text)) != text) {
        throw PackError("the text to encipher is not valid UTF-8");
    }
    std::cout << EncipherText(Utf8ToUtf16(text), deployment::kLongKeyText) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The tool prints what it was asked for; the library's diagnostics only on request.
    SetDebugOutputShown(false);
    Arguments arguments;
    try {
        arguments = ParseArguments(argc, argv);
    } catch (const PackError& error) {
        std::cerr << "launcher-pack: " << error.what() << "\n" << kHelp;
        return kUsage;
    }
    SetDebugOutputShown(arguments.verbose);
    const bool inspect = arguments.values.contains("--inspect");
    const bool encipher = arguments.values.contains("--encipher-text");
    if (arguments.help) {
        std::cout << kHelp;
        return 0;
    }
    if (argc == 1 || (inspect && encipher) ||
        ((inspect || encipher) && (arguments.values.size() > 1 || !arguments.trustKeys.empty()))) {
        std::cerr << "launcher-pack: give one of packing, --inspect or --encipher-text\n" << kHelp;
        return kUsage;
    }
    try {
        if (inspect) {
            return Inspect(arguments);
        }
        if (encipher) {
            return EncipherTextCommand(arguments);
        }
        return Pack(arguments);
    } catch (const PackError& error) {
        std::cerr << "launcher-pack: " << error.what() << "\n";
        return kFailed;
    }
}
