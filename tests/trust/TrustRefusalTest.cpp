/*
 * Checks the texts that tell a player and an operator why a document or file was refused. The
 * tests walk a hand-written list of reasons, look up each text, and compare composed status and
 * log lines with full expected strings. A last test maps digest results to reasons.
 */
#include "trust/TrustRefusal.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// None is left out because its code is empty. A reason added to the enum is checked only once it
// is listed here.
constexpr TrustRefusal kRefusals[] = {
    TrustRefusal::KeysDamaged,      TrustRefusal::SignatureMissing, TrustRefusal::SignatureMalformed,
    TrustRefusal::SignatureInvalid, TrustRefusal::SerialMissing,    TrustRefusal::ExpiresMissing,
    TrustRefusal::Expired,          TrustRefusal::SerialRollback,   TrustRefusal::DigestMissing,
    TrustRefusal::DigestMalformed,  TrustRefusal::DigestMismatch,   TrustRefusal::FileUnreadable,
};

// An operator tells the reasons apart by status and by log code: no two may share either.
TEST(TrustRefusal, EveryReasonHasItsOwnStatusAndCode)
{
    std::set<std::string_view> codes;
    std::set<std::string_view> statuses;
    for (const TrustRefusal refusal : kRefusals) {
        const TrustRefusalText& text = TextOf(refusal);
        EXPECT_FALSE(text.code.empty());
        EXPECT_FALSE(text.explanation.empty());
        EXPECT_TRUE(codes.insert(text.code).second) << text.code;
        EXPECT_TRUE(statuses.insert(text.status).second) << text.status;
        // Statuses are the player's, in Chinese like the launcher's others.
        EXPECT_GE(static_cast<unsigned char>(text.status.front()), 0xE0u) << text.code;
    }
    EXPECT_TRUE(TextOf(TrustRefusal::None).code.empty());
}

TEST(TrustRefusal, StatusesAndLogLinesNameWhatWasRefused)
{
    // A file refusal gets the name appended; Expired is no file refusal, so its name is dropped.
    EXPECT_EQ(RefusalStatus(TrustRefusal::DigestMismatch, "Data/items.dat"), "文件校验不符，未安装：Data/items.dat");
    EXPECT_EQ(RefusalStatus(TrustRefusal::Expired, "ignored.json"), "更新信息已过期，已拒绝");
    EXPECT_EQ(RefusalLogLine(TrustRefusal::SerialRollback, "https://a/mod.json", "serial 3, accepted before 4"),
              "签名校验拒绝 [serial-rollback] https://a/mod.json: the document's serial is lower than the highest "
              "this launcher accepted from this address (a replay) (serial 3, accepted before 4)");
    EXPECT_EQ(RefusalLogLine(TrustRefusal::SignatureMissing, "https://a/mod.json"),
              "签名校验拒绝 [signature-missing] https://a/mod.json: no signature at the address + \".sig\"");
}

TEST(TrustRefusal, DigestChecksMapToFileRefusals)
{
    EXPECT_EQ(RefusalOf(DigestCheck::Match), TrustRefusal::None);
    // None does not mean that the digest matched: a cancelled check gives it too, so the caller
    // must look at the DigestCheck to tell them apart.
    EXPECT_EQ(RefusalOf(DigestCheck::Cancelled), TrustRefusal::None);
    EXPECT_EQ(RefusalOf(DigestCheck::Missing), TrustRefusal::DigestMissing);
    EXPECT_EQ(RefusalOf(DigestCheck::Malformed), TrustRefusal::DigestMalformed);
    EXPECT_EQ(RefusalOf(DigestCheck::Mismatch), TrustRefusal::DigestMismatch);
    EXPECT_EQ(RefusalOf(DigestCheck::Unreadable), TrustRefusal::FileUnreadable);
    for (const TrustRefusal refusal : kRefusals) {
        EXPECT_EQ(IsFileRefusal(refusal), TextOf(refusal).status.ends_with("："));
    }
}

} // namespace
