/*
 * Checks with tables of input and expected text how an answer's body becomes text: first the line
 * breaks, then the character set named in the content type.
 */
#include "core/ResponseText.h"

#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(ResponseTextTest, LineBreaksBecomeCrLfWithOneAtTheEnd)
{
    // A CR directly before an LF is one break, but LF then CR are two: "a\n\rb" gives an empty
    // line between a and b. Empty text gets no break added.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"\n", "\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(NormalizeLineBreaks(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    }
}

TEST(ResponseTextTest, BodiesAreReadInTheDeclaredCharacterSet)
{
    const QString text = QStringLiteral("华东一区 ok");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray gbk = QByteArray::fromStdString(platform::Utf8ToAnsi(text.toStdString()));
    // If both encodings gave the same bytes, the cases below could not tell which one was used.
    ASSERT_NE(utf8, gbk);
    const QByteArray latin1("caf\xE9");
    struct Case
    {
        const char* contentType;
        QByteArray body;
        QString expected;
    };
    // With no character set, or an unknown one, the body is read as UTF-8.
    const Case cases[] = {
        {"", utf8, text},
        {"application/json", utf8, text},
        {"application/json; charset=utf-8", utf8, text},
        {"application/json; charset=GBK", gbk, text},
        {"text/plain;charset=\"gb2312\"", gbk, text},
        {"application/json; Charset=ISO-8859-1", latin1, QStringLiteral("café")},
        {"application/json; charset=no-such-set", utf8, text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeclaredBodyToText(c.body, QByteArray(c.contentType)), c.expected) << c.contentType;
    }
    EXPECT_EQ(AnsiBodyToText(gbk), text);
}

} // namespace
