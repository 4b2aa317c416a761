// Writes the binary seeds of the fuzz targets with the project's own writers, from the demo skin: a
// component stream, a skin package, picture data, a packed launcher tail with and without operator keys,
// key blocks, login-server frames, archives and small Windows programs with version resources.
//   fuzz-seed-maker <source folder> <seed folder>
#include "SmallWindowsProgram.h"
#include "accounts/MessageCoder.h"
#include "launcherrecord/ExecutableRecord.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "platform/PeVersionResource.h"
#include "skinformat/ComponentSamples.h"
#include "skinformat/ComponentStreamWriter.h"
#include "skinformat/ComponentText.h"
#include "skinformat/PictureData.h"
#include "skinformat/SkinPackage.h"
#include "support/ByteSource.h"
#include "support/EDcode.h"
#include "support/KeyTextCipher.h"
#include "update/RarWriter.h"
#include "update/TestZip.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void WriteSeed(const fs::path& folder, const std::string& name, std::span<const std::uint8_t> bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteSeed(const fs::path& folder, const std::string& name, const std::string& text)
{
    WriteSeed(folder, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Frame(const std::string& body)
{
    return "#" + body + "!";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fuzz-seed-maker <source folder> <seed folder>\n";
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path seeds = argv[2];
    try {
        const fs::path skinText = source / "demo" / "skin" / "demo.txt";
        const auto text = ReadWholeFile(skinText.string());
        WriteSeed(seeds / "component_text", "demo.txt", text);

        TextParseOptions options;
        options.baseFolder = skinText.parent_path();
        const auto root = ParseComponentText(std::string(text.begin(), text.end()), options);
        const auto stream = WriteComponentStream(root);
        WriteSeed(seeds / "component_stream", "demo.stream", stream);
        // The skin package target starts at the compressed stream, behind the cipher.
        WriteSeed(seeds / "skin_package", "demo.deflated", DeflateZlib(stream));
        const auto package = PackSkinPackage(stream);
        // A small form holding every value type: the readers' every branch, at thousands of inputs a second.
        const auto sample = componentsamples::SampleForm();
        const auto sampleStream = WriteComponentStream(sample);
        WriteSeed(seeds / "component_text", "sample.txt", PrintComponentText(sample));
        WriteSeed(seeds / "component_stream", "sample.stream", sampleStream);
        WriteSeed(seeds / "skin_package", "sample.deflated", DeflateZlib(sampleStream));

        const auto logo = ReadWholeFile((source / "demo" / "art" / "logo.png").string());
        WriteSeed(seeds / "picture_data", "logo.data", MakePictureData(logo));

        AExecutableStructure record;
        record.sTitle = "Aldra";
        record.ServerListURL = "http://127.0.0.1/list.json";
        record.sAppName = "Aldra";
        record.nGMNum = 7;
        record.nGMChannel = 12;
        const std::vector<std::uint8_t> original(512, 0x90);
        WriteSeed(seeds / "embedded_record", "packed.bin", PackExecutable(original, package, record));
        WriteSeed(seeds / "embedded_record", "packed-without-skin.bin", PackExecutable(original, {}, record));
        // Operator keys: one, and two while the operator moves to the next; the key block target starts at
        // its launcher-part byte (here 16 of the bytes are the launcher's).
        const std::vector<Ed25519PublicKey> keys = {Ed25519PublicKey{1, 2, 3}, Ed25519PublicKey{4, 5, 6}};
        WriteSeed(seeds / "embedded_record", "packed-with-keys.bin", PackExecutable(original, package, record, keys));
        for (const std::size_t count : {1u, 2u}) {
            std::vector<std::uint8_t> input(1 + 16, 0x90);
            input[0] = 16;
            const auto block = EncodeTrustKeyBlock(std::span(keys).first(count));
            input.insert(input.end(), block.begin(), block.end());
            WriteSeed(seeds / "trust_key_block", std::to_string(count) + "-keys.bin", input);
        }

        // A handshake challenge and two replies to account requests, as one receive buffer.
        const TMessageCoder coder("fuzz seed key");
        std::array<std::uint8_t, TMessageCoder::kHeaderSize> header{};
        header[0] = 0xF8; // 504
        header[1] = 0x01;
        header[4] = 1;
        const std::string challenge = EncodeText(EncipherText(u"challenge", "fuzz key text"));
        WriteSeed(seeds / "login_framing", "frames.txt",
                  "noise" + Frame(challenge) + Frame(coder.EncodeHeader(header)) + Frame("+GOOD") + "#split");

        // Game packages and update files: plain entries, a folder, and the names and links a hostile
        // archive would carry.
        const std::vector<TestZipEntry> zipEntries = {
            {"Data/items.dat", "items", TestZipEntry::Kind::File, {}, 0644},
            {"Data/", {}, TestZipEntry::Kind::Folder, {}, 0755},
            {"..\\outside.txt", "x", TestZipEntry::Kind::File, {}, 0644},
            {"link", {}, TestZipEntry::Kind::SymbolicLink, "../..", 0777},
        };
        fs::create_directories(seeds / "archive_entries");
        WriteTestZip(seeds / "archive_entries" / "package.zip", zipEntries);
        WriteTestZip(seeds / "archive_entries" / "stored.zip", {zipEntries[0]}, true);
        const QList<RarEntry> rarEntries = {{"Data\\items.dat", "items", RarEntry::Kind::File},
                                            {"Data", {}, RarEntry::Kind::Folder},
                                            {"/etc/passwd", "x", RarEntry::Kind::File}};
        const auto rar4 = WriteRar4(rarEntries);
        const auto rar5 = WriteRar5(rarEntries);
        WriteSeed(seeds / "archive_entries", "package.rar4",
                  std::span(reinterpret_cast<const std::uint8_t*>(rar4.constData()), rar4.size()));
        WriteSeed(seeds / "archive_entries", "package.rar5",
                  std::span(reinterpret_cast<const std::uint8_t*>(rar5.constData()), rar5.size()));

        // Programs of the game folder: both header widths, one and two translations, and none at all.
        const SmallProgramVersion gameModule{{{0x0804, 0x04B0}},
                                             {{u"FileDescription", u"game Module"}, {u"FileVersion", u"1.0.2.7"}}};
        const SmallProgramVersion launcher{
            {{0x0409, 0x04B0}, {0x0804, 0x04B0}},
            {{u"CompanyName", u"Vrenn"}, {u"FileDescription", u"游戏登陆器"}, {u"FileVersion", u"3.1.0.0"}}};
        const auto module = WriteSmallWindowsProgram(true, &gameModule);
        const auto launcher32 = WriteSmallWindowsProgram(false, &launcher);
        WriteSeed(seeds / "pe_version", "game-module.exe", module);
        WriteSeed(seeds / "pe_version", "launcher32.exe", launcher32);
        WriteSeed(seeds / "pe_version", "no-version.exe", WriteSmallWindowsProgram(true, nullptr));
        // A seed the reader cannot follow would leave the target at the headers.
        const auto moduleStrings = platform::ReadPeVersionStrings(module);
        const auto launcherStrings = platform::ReadPeVersionStrings(launcher32);
        if (!moduleStrings || moduleStrings->Find("FileDescription") != "game Module" || !launcherStrings ||
            launcherStrings->translation != "040904B0" || launcherStrings->Find("FileDescription") != "游戏登陆器") {
            throw std::runtime_error("the small Windows programs' version resources do not read back");
        }
    } catch (const std::exception& error) {
        std::cerr << "fuzz-seed-maker: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
