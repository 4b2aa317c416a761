// launcher-sign: the operator's signing keys and the signatures of the published documents.

#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "sign/SigningKey.h"
#include "support/ByteSource.h"
#include "trust/SignatureFile.h"
#include "trust/SignatureVerifier.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A command line that does not say what to do; exit status 2.
class UsageError : public SignError
{
public:
    using SignError::SignError;
};

const char kHelp[] = R"(Usage:
  launcher-sign keygen --private <operator.key> --public <operator.pub>
  launcher-sign sign --key <operator.key> <file>...
  launcher-sign verify (--public <operator.pub> | --launcher <packed copy>)... <file> [--signature <sig>]
  launcher-sign fingerprint <operator.pub>
  launcher-sign --help

--verbose (with any command) also shows the launcher library's diagnostic lines on standard error.

keygen    makes a new Ed25519 key pair. The private key (PKCS#8 PEM) is written with mode 0600 and
          stays with the operator: it never goes into a launcher; keep a copy offline. The public
          key (PEM, as "openssl pkey -pubout" writes it) goes into the launcher with
          "launcher-pack --trust-key". Existing files are never overwritten.
sign      writes <file>.sig beside every file: the 64-byte Ed25519 signature of the file's exact
          bytes, in base64 on one line without a final line end. The same file comes from
            openssl pkeyutl -sign -rawin -inkey <operator.key> -in <file> | base64 -w0
          Either every signature is written or, when a file cannot be read, none.
verify    checks <file>.sig (or --signature) over <file> with the public keys given, or with the
          trust keys of a packed launcher, as that launcher checks it. Exit status 0 when a key
          verifies it, 1 when none does.
fingerprint prints SHA-256 of the raw 32-byte key, as "launcher-pack --inspect" shows it.

Publish the signature of every document at the document's address + ".sig". Sign after the last
change: any byte changed afterwards makes the launcher refuse the document.
The exit status is 0 on success, 1 when an input is refused, 2 on a usage error.
)";

struct Arguments
{
    std::string command;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    bool verbose = false;

    std::vector<std::string> All(const std::string& name) const
    {
        std::vector<std::string> values;
        for (const auto& [key, value] : options) {
            if (key == name) {
                values.push_back(value);
            }
        }
        return values;
    }

    // The option's one value; SignError when missing or repeated.
    std::string One(const std::string& name) const
    {
        const auto values = All(name);
        if (values.size() != 1) {
            throw UsageError(name + (values.empty() ? " is missing" : " is given twice"));
        }
        return values.front();
    }

    std::optional<std::string> Optional(const std::string& name) const
    {
        const auto values = All(name);
        if (values.size() > 1) {
            throw UsageError(name + " is given twice");
        }
        return values.empty() ? std::nullopt : std::optional(values.front());
    }
};

Arguments ParseArguments(int argc, char** argv)
{
    static const std::vector<std::string> kWithValue = {"--private", "--public", "--key", "--launcher", "--signature"};
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (!name.starts_with("--")) {
            if (arguments.command.empty()) {
                arguments.command = name;
            } else {
                arguments.files.push_back(name);
            }
            continue;
        }
        std::optional<std::string> value;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help") {
            arguments.command = name;
            continue;
        }
        if (name == "--verbose") {
            arguments.verbose = true;
            continue;
        }
        if (std::find(kWithValue.begin(), kWithValue.end(), name) == kWithValue.end()) {
            throw UsageError("unknown option \"" + name + "\"");
        }
        if (!value) {
            if (i + 1 >= argc) {
                throw UsageError(name + " needs a value");
            }
            value = argv[++i];
        }
        arguments.options.emplace_back(name, *value);
    }
    return arguments;
}

void AllowOnly(const Arguments& arguments, const std::vector<std::string>& allowed)
{
    for (const auto& [name, value] : arguments.options) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            throw UsageError(name + " does not go with " + arguments.command);
        }
    }
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    try {
        return ReadWholeFile(path);
    } catch (const std::runtime_error& error) {
        throw SignError(error.what());
    }
}

Ed25519PublicKey ReadPublicKey(const std::string& path)
{
    const auto bytes = ReadFile(path);
    std::string error;
    const auto key =
        ParsePublicKeyPem(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    if (!key) {
        throw SignError(path + " is no Ed25519 public key: " + error);
    }
    return *key;
}

// The trust keys of a packed launcher, found as the launcher finds them.
std::vector<Ed25519PublicKey> LauncherKeys(const std::string& path)
{
    std::string error;
    const auto file = FileByteSource::Open(path, error);
    if (!file) {
        throw SignError(error);
    }
    const EmbeddedRecord embedded = ReadEmbeddedRecord(*file, GetCertificateAdjustment(*file));
    if (!embedded.record) {
        throw SignError(path + ": " + embedded.error);
    }
    const TrustKeys trust = ReadTrustKeys(*file, embedded);
    if (trust.state == TrustKeysState::None) {
        throw SignError(path + " carries no trust keys (packed without --trust-key)");
    }
    if (trust.state == TrustKeysState::Damaged) {
        throw SignError(path + ": " + trust.error);
    }
    return trust.keys;
}

int KeyGen(const Arguments& arguments)
{
    AllowOnly(arguments, {"--private", "--public"});
    if (!arguments.files.empty()) {
        throw UsageError("keygen takes no files");
    }
    const std::string privatePath = arguments.One("--private");
    const std::string publicPath = arguments.One("--public");
    const SigningKey key = SigningKey::Generate();
    key.Save(privatePath, publicPath);
    std::cout << "Wrote the private key " << privatePath << " (mode 0600: keep it secret and keep a copy offline)\n"
              << "and the public key " << publicPath << ", SHA-256 " << KeyFingerprint(key.PublicKey()) << "\n";
    return 0;
}

int Sign(const Arguments& arguments)
{
    AllowOnly(arguments, {"--key"});
    if (arguments.files.empty()) {
        throw UsageError("sign needs the files to sign");
    }
    const SigningKey key = SigningKey::Load(arguments.One("--key"));
    // Every file is read and signed before the first signature is written.
    std::vector<std::string> signatures;
    for (const std::string& path : arguments.files) {
        signatures.push_back(FormatSignatureFile(key.Sign(ReadFile(path))));
    }
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        const std::string sigPath = arguments.files[i] + ".sig";
        try {
            platform::ReplaceFileContents(sigPath, signatures[i]);
        } catch (const std::runtime_error& error) {
            throw SignError(error.what());
        }
        std::cout << "Signed " << arguments.files[i] << " -> " << sigPath << "\n";
    }
    std::cout << "Key SHA-256 " << KeyFingerprint(key.PublicKey()) << "\n";
    return 0;
}

int Verify(const Arguments& arguments)
{
    AllowOnly(arguments, {"--public", "--launcher", "--signature"});
    if (arguments.files.size() != 1) {
        throw UsageError("verify checks one file");
    }
    std::vector<Ed25519PublicKey> keys;
    for (const std::string& path : arguments.All("--public")) {
        keys.push_back(ReadPublicKey(path));
    }
    for (const std::string& path : arguments.All("--launcher")) {
        const auto launcherKeys = LauncherKeys(path);
        keys.insert(keys.end(), launcherKeys.begin(), launcherKeys.end());
    }
    if (keys.empty()) {
        throw UsageError("verify needs --public or --launcher");
    }
    const std::string& path = arguments.files.front();
    const std::string sigPath = arguments.Optional("--signature").value_or(path + ".sig");
    const auto sigBytes = ReadFile(sigPath);
    const auto document = ReadFile(path);
    const SignatureVerifier verifier(keys);
    const SignatureVerdict verdict =
        verifier.Verify(std::string_view(reinterpret_cast<const char*>(sigBytes.data()), sigBytes.size()), document);
    switch (verdict.check) {
    case SignatureCheck::Valid:
        std::cout << path << ": good signature by the key SHA-256 "
                  << KeyFingerprint(keys[static_cast<std::size_t>(verdict.keyIndex)]) << "\n";
        return 0;
    case SignatureCheck::Malformed:
        std::cerr << "launcher-sign: " << sigPath << " is not base64 of a 64-byte signature on one line\n";
        return kFailed;
    case SignatureCheck::Invalid:
        break;
    }
    std::cerr << "launcher-sign: " << path << ": BAD signature: no key given verifies " << sigPath
              << " over this file\n";
    return kFailed;
}

int Fingerprint(const Arguments& arguments)
{
    AllowOnly(arguments, {});
    if (arguments.files.empty()) {
        throw UsageError("fingerprint needs a public key file");
    }
    for (const std::string& path : arguments.files) {
        std::cout << KeyFingerprint(ReadPublicKey(path)) << "  " << path << "\n";
    }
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
    } catch (const UsageError& error) {
        std::cerr << "launcher-sign: " << error.what() << "\nTry launcher-sign --help.\n";
        return kUsage;
    }
    SetDebugOutputShown(arguments.verbose);
    if (arguments.command == "--help") {
        std::cout << kHelp;
        return 0;
    }
    using Command = int (*)(const Arguments&);
    const std::pair<const char*, Command> kCommands[] = {
        {"keygen", KeyGen}, {"sign", Sign}, {"verify", Verify}, {"fingerprint", Fingerprint}};
    for (const auto& [name, command] : kCommands) {
        if (arguments.command != name) {
            continue;
        }
        try {
            return command(arguments);
        } catch (const UsageError& error) {
            std::cerr << "launcher-sign: " << error.what() << "\nTry launcher-sign --help.\n";
            return kUsage;
        } catch (const SignError& error) {
            std::cerr << "launcher-sign: " << error.what() << "\n";
            return kFailed;
        }
    }
    std::cerr << "launcher-sign: "
              << (arguments.command.empty() ? std::string("give a command")
                                            : "unknown command \"" + arguments.command + "\"")
              << "\n"
              << kHelp;
    return kUsage;
}
