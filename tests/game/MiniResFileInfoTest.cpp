#include "game/MiniResFileInfo.h"

#include "game/MiniResDescription.h"
#include "game/MiniTestDescription.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TMiniResFilePackage> TestPackage()
{
    TMiniResDescriptionResult parsed = ParseMiniResDescription(MiniTestDescription());
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed parse the caller gets a null pointer.
    EXPECT_TRUE(parsed.package) << parsed.error.toStdString();
    // The move is needed: the package is a member of a local object, and a unique_ptr cannot be
    // copied.
    return std::move(parsed.package);
}

TEST(MiniResFileInfo, PartsOfImagesAndTheirStates)
{
    const auto package = TestPackage();
    TImageFilePartInfo* library = package->FindImageFile(QStringLiteral("data/prguse.WZL"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->PartCount(), 3);
    EXPECT_EQ(library->ImageCount(), 4);
    // Outside the table an image belongs to part 0, not to an error.
    const std::pair<int, int> parts[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {-1, 0}, {4, 0}, {1000000, 0}};
    // The table has four images, so 4 is the first index past its end and -1 the last before its
    // start.
    for (const auto& [image, part] : parts) {
        EXPECT_EQ(library->PartOf(image), part) << image;
    }
    library->SetState(1, PsMerge);
    // With three parts, 3 is the first number past the end. Setting a state there changes nothing,
    // and reading one gives psError.
    library->SetState(3, PsOk);
    library->SetState(-1, PsOk);
    EXPECT_EQ(library->StateOf(0), psEmpty);
    EXPECT_EQ(library->StateOf(1), PsMerge);
    EXPECT_EQ(library->StateOf(3), psError);
    EXPECT_EQ(library->StateOf(-1), psError);
}

TEST(MiniResFileInfo, TickPartNumbersCountModulo65536)
{
    const auto package = TestPackage();
    TImageFilePartInfo* library = package->FindImageFile(QStringLiteral("Data/Prguse.wzl"));
    ASSERT_NE(library, nullptr);
    // 65538 cut to 16 bits is 2, so this sets the tick of the last part.
    library->SetTick(static_cast<std::uint16_t>(65536 + 2), 777);
    EXPECT_EQ(library->TickOf(2, 5), 777U);
    EXPECT_EQ(library->TickOf(static_cast<std::uint16_t>(65538), 5), 777U);
    // Outside the table: the current tick.
    EXPECT_EQ(library->TickOf(3, 5), 5U);
    library->SetTick(3, 999);
    // The 999 was not kept. Since the caller gets its own tick back, the age of a part outside the
    // table works out as 0 and such a part never looks overdue.
    EXPECT_EQ(library->TickOf(3, 6), 6U);
}

TEST(MiniResFileInfo, LookupsByKeyRules)
{
    const auto package = TestPackage();
    // Libraries by name without extension, any letter case; no prefix removal.
    EXPECT_NE(package->FindImageFile(QStringLiteral("DATA/PRGUSE.data")), nullptr);
    // The extension is no part of the key, so finding a library does not prove that the request
    // named the right format; the caller has to check that itself.
    EXPECT_NE(package->FindImageFile(QStringLiteral("Data/Prguse")), nullptr);
    EXPECT_EQ(package->FindImageFile(QStringLiteral("res/Data/Prguse.wzl")), nullptr);
    // Plain files: every occurrence of the prefix removed, any letter case.
    EXPECT_TRUE(package->HasPlainFile(QStringLiteral("res/MAP/0.MAP")));
    // The prefix is removed in the middle of the path too, which turns this name into Map/0.map.
    EXPECT_TRUE(package->HasPlainFile(QStringLiteral("Map/res/0.map")));
    EXPECT_FALSE(package->HasPlainFile(QStringLiteral("Map/1.map")));
    // Sounds: WAV, MP3, OGG in this order, whatever the request's own extension.
    const std::pair<const char*, int> sounds[] = {{"Wav/1.mp3", 1}, {"res/wav/1.ogg", 1}, {"Wav/2.wav", 2},
                                                  {"Wav/2.ogg", 2}, {"Wav/3.wav", 0},     {"Wav/1", 1}};
    // Kind 0 means no such sound, 1 WAV and 2 MP3. Wav/2 gives 2 even when .wav is asked for, and
    // a name without an extension is found as well.
    for (const auto& [name, kind] : sounds) {
        EXPECT_EQ(package->SoundKind(QString::fromLatin1(name)), kind) << name;
    }
}

TEST(MiniResDescription, ReadsTheSha256OfPartsAndPackedFilesWhereGiven)
{
    // Given in capitals on purpose: the parser has to store lower case, the form in which
    // sha256sum prints a digest.
    const QByteArray digest = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    const TMiniResDescriptionResult parsed = ParseMiniResDescription(R"({"ImageFiles": [{"FileName": "a.wzl",
        "LibKind": 1, "Parts": [{"Start": 0, "End": 1, "MD5": "00000000000000000000000000000000", "Sha256": ")" +
                                                                     digest + R"("},
                               {"Start": 1, "End": 2, "MD5": "00000000000000000000000000000000"}]}],
        "PlainFiles": [{"FileName": "a.wav", "Size": 1, "MD5": "00000000000000000000000000000000",
                        "PackedSize": 1, "PackedSha256": ")" + digest +
                                                                     R"("},
                       {"FileName": "b.wav", "Size": 1, "MD5": "00000000000000000000000000000000",
                        "PackedSize": 1}]})");
    ASSERT_TRUE(parsed.package) << parsed.error.toStdString();
    const TImageFilePartInfo* library = parsed.package->FindImageFile(QStringLiteral("a.wzl"));
    ASSERT_NE(library, nullptr);
    // The list has an entry for each part, empty where the description gives no digest, so a part
    // number can be used as its index.
    ASSERT_EQ(library->PartSha256.size(), 2u);
    EXPECT_EQ(library->PartSha256[0], digest.toLower());
    EXPECT_TRUE(library->PartSha256[1].isEmpty());
    EXPECT_EQ(parsed.package->FindPlainFile(QStringLiteral("a.wav"))->PackedSha256, digest.toLower());
    EXPECT_TRUE(parsed.package->FindPlainFile(QStringLiteral("b.wav"))->PackedSha256.isEmpty());
}

TEST(MiniResDescription, RefusesBadDocuments)
{
    // Among the limits: a part with Start equal to End is empty and refused; 67108865 bytes is one
    // more than 64 MiB; PartOfImage may not name part 1 when part 0 is the only one; and a.wzl and
    // A.data collide because they share one key. A digest that is present must be well formed,
    // although leaving it out is allowed.
    const char* const documents[] = {
        "not json",
        "[]",
        R"({"ImageFiles": {}})",
        R"({"ImageFiles": [{"FileName": "../x.wzl", "LibKind": 1, "Parts": [], "PartOfImage": []}]})",
        R"({"ImageFiles": [{"FileName": "/abs.wzl", "LibKind": 1, "Parts": [], "PartOfImage": []}]})",
        R"({"ImageFiles": [{"FileName": "C:x.wzl", "LibKind": 1, "Parts": [], "PartOfImage": []}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1,
            "Parts": [{"Start": 10, "End": 10, "MD5": "00000000000000000000000000000000"}]}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1,
            "Parts": [{"Start": 0, "End": 67108865, "MD5": "00000000000000000000000000000000"}]}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1,
            "Parts": [{"Start": 0, "End": 1, "MD5": "xyz"}]}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1,
            "Parts": [{"Start": 0, "End": 1, "MD5": "00000000000000000000000000000000"}], "PartOfImage": [1]}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1}, {"FileName": "A.data", "LibKind": 0}]})",
        R"({"PlainFiles": [{"FileName": "a.wav", "Size": -1, "MD5": "00000000000000000000000000000000",
            "PackedSize": 1}]})",
        R"({"PlainFiles": [{"FileName": "a.wav", "Size": 1.5, "MD5": "00000000000000000000000000000000",
            "PackedSize": 1}]})",
        R"({"ImageFiles": [{"FileName": "a.wzl", "LibKind": 1,
            "Parts": [{"Start": 0, "End": 1, "MD5": "00000000000000000000000000000000", "Sha256": "00"}]}]})",
        R"({"PlainFiles": [{"FileName": "a.wav", "Size": 1, "MD5": "00000000000000000000000000000000",
            "PackedSize": 1, "PackedSha256": 7}]})",
    };
    for (const char* document : documents) {
        const TMiniResDescriptionResult parsed = ParseMiniResDescription(QByteArray(document));
        EXPECT_FALSE(parsed.package) << document;
        // A refusal must also carry a text, because callers put it in their messages.
        EXPECT_FALSE(parsed.error.isEmpty()) << document;
    }
    // Both lists are optional, so an empty object gives an empty but valid package.
    EXPECT_TRUE(ParseMiniResDescription("{}").package);
}

TEST(MiniResDescription, SafeNames)
{
    const std::pair<const char*, bool> names[] = {
        {"Data/Prguse.wzl", true}, {"wav\\1.wav", true}, {"地图/0.map", true}, {"", false},    {"../x", false},
        {"a/../x", false},         {"a//b", false},      {"/a", false},        {"./a", false}, {"C:a", false},
        {"a\nb", false},           {"a\x7F.wav", false},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(IsSafeResourceName(QString::fromUtf8(name)), safe) << name;
    }
    EXPECT_TRUE(IsSafeResourceName(QString(200, QLatin1Char('a'))));
    EXPECT_FALSE(IsSafeResourceName(QString(201, QLatin1Char('a'))));
}

} // namespace
