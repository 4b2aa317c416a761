/*
 * Pins the payload of an account request: a coded header of 44 characters carrying the identifier,
 * then the separately coded fields in the order a layout text names them. Bad layouts and
 * identifiers must throw.
 */
#include "accounts/AccountRequest.h"

#include "accounts/MessageCoder.h"
#include "deployment/DeploymentSettings.h"
#include "support/EDcode.h"

#include <QList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(AccountRequestTest, HeaderWithTheIdentifierThenTheCodedFieldsOfTheLayout)
{
    TMessageCoder coder("request-key");
    TAccountRequestFields fields;
    fields.account = QStringLiteral("player01");
    fields.question2 = QStringLiteral("问题");
    const QByteArray payload = AccountRequestPayload(0x1234, "question2,birthday,account", fields, coder);

    const std::vector<std::uint8_t> header = coder.DecodeHeader(payload.left(44).toStdString());
    // The identifier sits low byte first, so 0x1234 gives 0x34, 0x12; the other 30 bytes stay
    // zero.
    std::vector<std::uint8_t> expected(32, 0);
    expected[0] = 0x34;
    expected[1] = 0x12;
    EXPECT_EQ(header, expected);

    const char separator = deployment::kAccountFieldSeparator[0];
    const QList<QByteArray> coded = payload.mid(44).split(separator);
    ASSERT_EQ(coded.size(), 3);
    EXPECT_EQ(QString::fromStdString(DecodeText(coded[0].toStdString())), QStringLiteral("问题"));
    // The birthday was not set, yet it keeps its place between two separators, so later fields do
    // not shift.
    EXPECT_TRUE(coded[1].isEmpty());
    EXPECT_EQ(QString::fromStdString(DecodeText(coded[2].toStdString())), QStringLiteral("player01"));
}

TEST(AccountRequestTest, ALayoutWithAnUnknownFieldIsRefused)
{
    TMessageCoder coder("request-key");
    // An unknown name, an empty name between two commas and a wholly empty layout are refused
    // alike.
    for (const char* layout : {"account,nosuchfield", "account,,newpassword", ""}) {
        EXPECT_THROW(AccountRequestPayload(1, layout, {}, coder), std::invalid_argument) << layout;
    }
    // 0x10000 is the first value that no longer fits into the header's two identifier bytes.
    EXPECT_THROW(AccountRequestPayload(0x10000, "account", {}, coder), std::invalid_argument);
}

} // namespace
