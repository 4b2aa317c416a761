/*
 * Follows a registration request through its stages: the parameters are listed, sorted, joined for
 * signing, signed, and at last written as a percent-encoded body. The signature is made over plain
 * values, and encoding belongs to the body alone.
 */
#include "accounts/RegisterRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterRequestTest, SigningStringOfSortedParameters)
{
    const QStringList parameters = RegisterParameters(u"player01"_qs, u"secret1"_qs, {}, {}, 7);
    // An empty question or answer keeps its name and "=", so it still takes part in the signature.
    EXPECT_EQ(parameters.join(QLatin1Char('&')),
              u"username=player01&password=secret1&question=&answer=&type=1&game_id=1&appid=10001&promote_id=7"_qs);
    EXPECT_EQ(SigningString(SortParameters(parameters)),
              u"answer=&appid=10001&game_id=1&password=secret1&promote_id=7&question=&type=1&username=player01"_qs);
}

TEST(RegisterRequestTest, SortIgnoresLetterCase)
{
    // The whole text is compared, not just the name: "a=1" precedes "A=2" because 1 sorts before
    // 2, although the input had them the other way round.
    EXPECT_EQ(SortParameters({u"b=1"_qs, u"A=2"_qs, u"a=1"_qs, u"C=0"_qs}),
              (QStringList{u"a=1"_qs, u"A=2"_qs, u"b=1"_qs, u"C=0"_qs}));
}

TEST(RegisterRequestTest, SignatureIsHmacSha1OverAsciiWithQuestionMarks)
{
    // RFC 2202, test case 2.
    EXPECT_EQ(RegisterSignature(u"what do ya want for nothing?"_qs, "Jefe"),
              u"effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"_qs);
    // Every character outside ASCII is signed as one "?".
    EXPECT_EQ(RegisterSignature(u"question=你好 q"_qs, "Jefe"), RegisterSignature(u"question=?? q"_qs, "Jefe"));
    // Two characters become two question marks, so a single one gives another signature.
    EXPECT_NE(RegisterSignature(u"question=你好"_qs, "Jefe"), RegisterSignature(u"question=?"_qs, "Jefe"));
}

TEST(RegisterRequestTest, BodyPercentEncodesEveryValue)
{
    const QStringList sorted =
        SortParameters(RegisterParameters(u"user_1"_qs, u"p&w=d+1"_qs, u"my pet?"_qs, u"答案 *%#"_qs, 7));
    // A blank becomes %20 and not "+", while a real "+" becomes %2B. The signature is appended
    // last, outside the sorted order.
    EXPECT_EQ(RegisterRequestBody(sorted, u"0123abcd"_qs),
              QByteArray("answer=%E7%AD%94%E6%A1%88%20%2A%25%23&appid=10001&game_id=1&password=p%26w%3Dd%2B1"
                         "&promote_id=7&question=my%20pet%3F&type=1&username=user_1&sign=0123abcd"));
}

} // namespace
