#include "update/UpgradeVersion.h"

#include <gtest/gtest.h>

TEST(CheckVersionNeedUpate, ComparesEachRemotePartWithTheLocalOne)
{
    struct Case
    {
        const char* local;
        const char* remote;
        bool need;
    };
    const Case cases[] = {
        {"", "1.0", true}, // no local copy: always
        {"", "", true},          {"1.0", "1.0", false},
        {"1.9", "2.0", true},    {"2.0", "1.5", true},   // the second part 5 exceeds the local 0
        {"2.1", "2.0", false},   {"1.0", "1.0.1", true}, // a local part that is absent counts as 0
        {"1.0.1", "1.0", false}, {"1.x", "1.1", true},   // a part that is no number counts as 0
        {"1.5", "1.x", false},   {"1.5", "1..6", true},  // empty remote parts are skipped, positions still count
        {"10.0", "9.9", true},   {"1.10", "1.9", false}, // numbers, not text
        {"abc", "0.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckVersionNeedUpate(QString::fromLatin1(c.local), QString::fromLatin1(c.remote)), c.need)
            << c.local << " -> " << c.remote;
    }
}

TEST(VersionOfDocument, NamesThePackagesDigestsBesideTheVersion)
{
    const UpgradeVersionDocument document = ReadVersionDocument(
        R"({"version": "1.2.0", "serial": 4, "mainSha256": "AB01", "patchSha256": "cd23", "other": 1})");
    EXPECT_EQ(document.version, QStringLiteral("1.2.0"));
    EXPECT_EQ(document.mainSha256, QStringLiteral("AB01"));
    EXPECT_EQ(document.patchSha256, QStringLiteral("cd23"));
    // A file of an older publication names none; a digest that is no text reads as none.
    const UpgradeVersionDocument older = ReadVersionDocument(R"({"version": "1.1", "mainSha256": 5})");
    EXPECT_EQ(older.version, QStringLiteral("1.1"));
    EXPECT_TRUE(older.mainSha256.isEmpty());
    EXPECT_TRUE(older.patchSha256.isEmpty());
}

TEST(VersionOfDocument, ReadsTheVersionMember)
{
    EXPECT_EQ(VersionOfDocument(R"({"version":"1.2.3"})"), QStringLiteral("1.2.3"));
    EXPECT_EQ(VersionOfDocument("{\"version\": 2.5}\n"), QStringLiteral("2.5"));
    EXPECT_EQ(VersionOfDocument(R"({"other":"1"})"), QString());
    EXPECT_EQ(VersionOfDocument("not json"), QString());
    EXPECT_EQ(VersionOfDocument(R"(["1.0"])"), QString());
}
