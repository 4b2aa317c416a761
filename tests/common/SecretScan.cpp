/*
 * Searches byte strings, Qt strings and whole folders for given texts. Each text is first expanded
 * into the encodings it could appear in, and every form is then looked for as raw bytes, so logs
 * and binary files are handled alike. The folder search reads one file at a time and hands its
 * bytes to the byte search, as the QString overload does after converting to UTF-8. The results
 * hold names and paths, not the secret texts.
 */
#include "common/SecretScan.h"

#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the machine's own byte order is: "A" gives 41 00. No byte
// order mark or terminator is added, since either would stop the form from matching in the middle
// of a longer text.
std::string Utf16LeBytes(const std::string& utf8)
{
    std::string bytes;
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The forms in which a secret could end up in a file or a line.
std::vector<std::string> Forms(const std::string& text)
{
    std::vector<std::string> wholeAndPrefix{text};
    const std::u16string units = Utf8ToUtf16(text);
    // Counted in UTF-16 units, not bytes. A text of 20 units gives two texts and so six forms; one
    // of exactly 16 is its own prefix and gives three.
    if (units.size() > 16) {
        wholeAndPrefix.push_back(Utf16ToUtf8(units.substr(0, 16)));
    }
    std::vector<std::string> forms;
    for (const std::string& utf8 : wholeAndPrefix) {
        forms.push_back(utf8);
        forms.push_back(Utf16LeBytes(utf8));
        forms.push_back(platform::Utf8ToAnsi(utf8));
    }
    return forms;
}

} // namespace

std::vector<Secret> DeploymentSecrets()
{
    // The handshake texts are deciphered first, because it is their plain form that has to be
    // looked for.
    return {
        {"OuterKeyText", std::string(deployment::kOuterKeyText)},
        {"InnerKeyText", std::string(deployment::kInnerKeyText)},
        {"SkinKeyText", std::string(deployment::kSkinKeyText)},
        {"LongKeyText", std::string(deployment::kLongKeyText)},
        {"ShortKeyText", std::string(deployment::kShortKeyText)},
        {"CoderDefaultKey", std::string(deployment::kCoderDefaultKey)},
        {"HandshakeKeyText1", Utf16ToUtf8(DecipherTextLongKey(deployment::kHandshakeKeyText1))},
        {"HandshakeKeyText2", Utf16ToUtf8(DecipherTextLongKey(deployment::kHandshakeKeyText2))},
        {"EnvKeyText", std::string(deployment::kEnvKeyText)},
        {"RegisterSignKey", std::string(deployment::kRegisterSignKey)},
    };
}

std::vector<std::string> SecretsIn(const std::string& bytes, const std::vector<Secret>& secrets)
{
    std::vector<std::string> found;
    for (const Secret& secret : secrets) {
        // An empty text is found at position 0 of every string, so it would be reported
        // everywhere.
        if (secret.text.empty()) {
            continue;
        }
        const std::vector<std::string> forms = Forms(secret.text);
        // One matching form is enough, so a secret is named once however many of its forms occur.
        if (std::any_of(forms.begin(), forms.end(),
                        [&](const std::string& form) { return bytes.find(form) != std::string::npos; })) {
            found.push_back(secret.name);
        }
    }
    return found;
}

std::vector<std::string> SecretsIn(const QString& text, const std::vector<Secret>& secrets)
{
    return SecretsIn(text.toStdString(), secrets);
}

std::vector<std::string> SecretsInFiles(const fs::path& folder, const std::vector<Secret>& secrets,
                                        const std::vector<std::string>& skip)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error code, a folder that cannot be opened or a step that fails ends the loop
    // without an exception.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Just the file name is compared, so an entry of `skip` applies at any depth.
        if (!it->is_regular_file() || std::find(skip.begin(), skip.end(), it->path().filename()) != skip.end()) {
            continue;
        }
        std::ifstream file(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Programs (the launcher's copy of itself) carry the deployment's keys by design.
        if (bytes.starts_with("\x7f"
                              "ELF") ||
            bytes.starts_with("MZ")) {
            continue;
        }
        for (const std::string& name : SecretsIn(bytes, secrets)) {
            found.push_back(it->path().string() + ": " + name);
        }
    }
    return found;
}
