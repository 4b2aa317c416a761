#include "directory/JsonFields.h"

#include <gtest/gtest.h>

namespace {

std::optional<QJsonObject> Parse(const char* utf8, QString& error)
{
    return ParseJsonObject(QByteArray(utf8), error);
}

TEST(JsonFieldsTest, AnObjectParses)
{
    QString error;
    const std::optional<QJsonObject> object = Parse(R"({"a": 1, "b": "x"})", error);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(JsonInteger(*object, QLatin1StringView("a")), 1);
    EXPECT_EQ(JsonText(*object, QLatin1StringView("b")), QStringLiteral("x"));
    EXPECT_TRUE(error.isEmpty());
}

TEST(JsonFieldsTest, BrokenJsonGivesTheParsersReasonAndWhereItStopped)
{
    struct Case
    {
        const char* text;
        QString error;
    };
    const Case cases[] = {
        // A stray comma before the closing brace, on a line of its own: the parser stops just after the
        // brace.
        {"{\n  \"a\": 1,\n  \"b\": 2,\n}\n",
         QStringLiteral("object is missing after a comma at line 4, column 2 (offset 23)")},
        {"{\"a\":[1,2,]}", QStringLiteral("object is missing after a comma at line 1, column 12 (offset 11)")},
        {"{\"a\":1 \"b\":2}", QStringLiteral("unterminated object at line 1, column 9 (offset 8)")},
        // Columns count characters, not bytes (the offset counts bytes).
        {"{\"名称\":1 \"b\":2}", QStringLiteral("unterminated object at line 1, column 10 (offset 13)")},
        // Line breaks of Windows end lines too; the carriage return is the last character of its line.
        {"{\r\n\"a\":tru}", QStringLiteral("illegal value at line 2, column 6 (offset 8)")},
        {"<html>", QStringLiteral("illegal value at line 1, column 2 (offset 1)")},
        {"{\"a\":1}x", QStringLiteral("garbage at the end of the document at line 1, column 8 (offset 7)")},
        {"", QStringLiteral("illegal value at line 1, column 1 (offset 0)")},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Parse(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error.toStdString(), c.error.toStdString()) << c.text;
    }
}

TEST(JsonFieldsTest, AnArrayIsNoObject)
{
    for (const char* text : {"[1,2,3]", "[]", " [{\"a\": 1}]\n"}) {
        QString error;
        EXPECT_FALSE(Parse(text, error).has_value()) << text;
        EXPECT_EQ(error.toStdString(), "not a JSON object") << text;
    }
}

} // namespace
