/*
 * Checks how the bytes of an answer or a document become text. BodyCharset is tested for the
 * character set it picks from the Content-Type and the body, and BodyToText for the text it gives
 * under the same kinds of header. AnsiBodyToText and Utf8OrAnsiBodyToText take no header and go by
 * the bytes alone. The Chinese samples are encoded through the process's ANSI code page, so the
 * tests need that page to agree with GBK.
 */
#include "net/BodyText.h"

#include "common/LogCapture.h"
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(BodyTextTest, LineBreaksBecomeCrLfWithOneAtTheEnd)
{
    // CR, LF and CR LF each count as one break, but LF followed by CR counts as two, which is why
    // "a\n\rb" gets an empty line. An end is added only where text lacks one, and empty text stays
    // empty.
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

TEST(BodyTextTest, BodiesAreReadInTheCharacterSetTheyDeclare)
{
    const QString text = QStringLiteral("华东一区 注册成功 ok");
    const QByteArray utf8 = text.toUtf8();
    // The cases below declare these bytes as GBK, gb2312 or cp936, so they hold only where the
    // ANSI code page is 936.
    const QByteArray gbk = QByteArray::fromStdString(platform::Utf8ToAnsi(text.toStdString()));
    // If both encodings gave the same bytes, reading with the wrong one would go unnoticed.
    ASSERT_NE(utf8, gbk);
    // A lone E9 at the end is not valid UTF-8, so without a usable charset it must be read byte
    // for byte, where E9 is é.
    const QByteArray latin1("caf\xE9");
    const QString cafe = QStringLiteral("café");
    // The markup is plain ASCII, so the declaration can be found before the charset is known; only
    // the text after the head needs decoding.
    const QByteArray metaPage = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                "</head>" +
                                gbk + "</html>";
    struct Case
    {
        const char* contentType;
        QByteArray body;
        QString expected;
    };
    const Case cases[] = {
        // The Content-Type's charset, in any spelling.
        {"application/json; charset=utf-8", utf8, text},
        {"application/json; charset=UTF-8", utf8, text},
        {"application/json; charset=GBK", gbk, text},
        {"text/html; charset=\"gbk\"", gbk, text},
        {"text/plain;charset=\"gb2312\"", gbk, text},
        {"text/plain; charset=cp936", gbk, text},
        {"text/plain; charset=windows-936", gbk, text},
        {"application/json; Charset=ISO-8859-1", latin1, cafe},
        // A byte-order mark is no character of the text.
        {"text/plain; charset=utf-8", "\xEF\xBB\xBF" + utf8, text},
        // JSON without a charset is UTF-8.
        {"application/json", utf8, text},
        {"application/problem+json", utf8, text},
        // An HTML page may say it in a meta element; the header wins over it.
        {"text/html", metaPage,
         QString::fromUtf8("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=gb2312\"></head>") +
             text + QStringLiteral("</html>")},
        {"", metaPage,
         QString::fromUtf8("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=gb2312\"></head>") +
             text + QStringLiteral("</html>")},
        // None, or one nobody knows: UTF-8 where the bytes are UTF-8, else byte for byte.
        {"", utf8, text},
        {"text/plain", utf8, text},
        {"text/plain", latin1, cafe},
        {"application/json; charset=no-such-set", utf8, text},
        {"text/plain; charset=no-such-set", latin1, cafe},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyToText(c.body, QByteArray(c.contentType)), c.expected) << c.contentType;
    }
    // Without a header there is nothing to choose by: the bytes are read in the ANSI code page
    // straight away.
    EXPECT_EQ(AnsiBodyToText(gbk), text);
}

// Documents of either world: our tools write UTF-8, editors on Chinese Windows the ANSI code page.
TEST(BodyTextTest, Utf8WhenTheBytesAreUtf8ElseTheAnsiCodePage)
{
    const QString text = QStringLiteral("地图资源/新地图 ok");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray gbk = QByteArray::fromStdString(platform::Utf8ToAnsi(text.toStdString()));
    // Both branches are tried only if the two encodings of the text differ.
    ASSERT_NE(gbk, utf8);
    EXPECT_EQ(Utf8OrAnsiBodyToText(utf8), text);
    // The byte-order mark is dropped, so a comparison with the start of the text still works.
    EXPECT_EQ(Utf8OrAnsiBodyToText("\xEF\xBB\xBF" + utf8), text);
    // These bytes are not valid UTF-8, and that alone sends them to the ANSI code page.
    EXPECT_EQ(Utf8OrAnsiBodyToText(gbk), text);
    // ASCII bytes mean the same in both encodings, so either choice gives this text.
    EXPECT_EQ(Utf8OrAnsiBodyToText(QByteArray("plain ascii")), QStringLiteral("plain ascii"));
}

TEST(BodyTextTest, TheCharsetThatDecides)
{
    // The name is written "Big5" here and expected as "big5": a charset found in the page comes
    // back in lower case.
    const QByteArray metaPage = "<html><head><meta charset='Big5'></head><body>x</body></html>";
    // The declaration begins only at offset 2000, after the part of the page that is searched.
    QByteArray lateMeta(2000, ' ');
    lateMeta += "<meta charset=gbk>";
    struct Case
    {
        const char* contentType;
        QByteArray body;
        const char* charset;
    };
    // A charset in the header comes first, then the page's own for the two HTML types. JSON gives
    // utf-8 even when its body holds a meta element, and an empty result means that nothing was
    // declared.
    const Case cases[] = {
        {"text/html; charset=utf-8", metaPage, "utf-8"},
        {"text/html", metaPage, "big5"},
        {"application/xhtml+xml", metaPage, "big5"},
        // Not an HTML answer, or the declaration beyond where browsers look: no charset.
        {"text/plain", metaPage, ""},
        {"application/json", metaPage, "utf-8"},
        {"text/html", lateMeta, ""},
        {"application/octet-stream", "abc", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyCharset(c.body, QByteArray(c.contentType)), QByteArray(c.charset)) << c.contentType;
    }
}

TEST(BodyTextTest, AnUnknownCharsetIsLogged)
{
    // The capture must exist before the call whose message it is to catch.
    LogCapture log;
    // An unknown charset does not fail the call: the text is still returned, read as UTF-8 here.
    EXPECT_EQ(BodyToText("abc", "text/plain; charset=no-such-set"), QStringLiteral("abc"));
    EXPECT_TRUE(log.HasContaining("Unknown charset no-such-set"));
}

} // namespace
