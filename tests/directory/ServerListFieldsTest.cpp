// The fast reader of server lists against the full parser: whatever the fast reader accepts, it must read
// exactly as the full parser does; what it refuses, the full parser reads, and the model is the same.
#include "directory/ServerListFields.h"

#include "common/ServerListDocument.h"
#include "directory/JsonFields.h"
#include "directory/Srvlist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An empty result means that the fast reader declined the document, not that the document is
// empty.
std::optional<TServerListFields> Fast(const std::string& doc)
{
    return ScanServerList(doc);
}

// The reference reading: parse the whole document, then take the same fields from the object tree.
TServerListFields Full(const std::string& doc)
{
    QString error;
    const std::optional<QJsonObject> root = ParseJsonObject(QByteArray::fromStdString(doc), error);
    // ASSERT_TRUE cannot be used in a function that returns a value. A failure is therefore only
    // recorded, and the empty fields returned below keep the test running.
    EXPECT_TRUE(root.has_value()) << error.toStdString();
    return root ? ServerListFieldsOf(*root) : TServerListFields{};
}

// Builds a list document around the given servers. By default "srvRoot" comes after "serverData",
// so a reader meets the servers before it knows the root.
std::string List(const std::string& servers, const std::string& rest = R"("srvRoot":"game.test")")
{
    // Both texts go in unchecked, which lets the callers pass elements that are not objects,
    // repeated keys or broken JSON. The comma before the rest is added here, so the rest must hold
    // at least one member.
    return R"({"serverGroup":[{"tag":1,"name":"一区"}],"custom":{"hideCopyright":0},"serverData":[)" + servers + "]," +
           rest + "}";
}

TEST(ServerListFieldsTest, WhatTheFastReaderAcceptsItReadsAsTheFullParserDoes)
{
    const struct
    {
        const char* what;
        std::string doc;
    } cases[] = {
        {"a generated list", MakeServerListDocument(3, 4).toStdString()},
        {"every escape", List(R"({"tag":1,"srvname":"a\"b\\c\/d\b\f\n\r\t"})")},
        {"\\u escapes and a surrogate pair", List(R"({"tag":1,"srvname":"\u670d\u52a1\u5668 \ud83d\ude00 \u00e9"})")},
        {"numbers and texts either way",
         List(R"({"tag":"1","mainsrvid":-42,"port":7000,"state":"5x","srvid":0,"beta":-0})")},
        {"true, false, null and containers as texts",
         List(R"({"tag":1,"srvname":true,"beta":false,"port":null,"srvid":[1,{"a":2}],"urlsuffix":{}})")},
        {"integers beyond 32 bits", List(R"({"tag":4294967297,"mainsrvid":-999999999999999,"srvid":123456789012345})")},
        {"a hidden server by number and by text", List(R"({"tag":1,"state":5},{"tag":1,"state":"5"},{"tag":1})")},
        {"elements that are not objects", List(R"(1,"x",[],null,{"tag":1,"srvname":"ok"})")},
        {"srvRoot after the servers", List(R"({"tag":1,"mainsrvid":7})", R"("srvRoot":"late.test")")},
        {"unknown members of every type",
         List(R"({"x":{"y":[1,2,{"z":"w"}]},"tag":1,"q":-0})", R"("srvRoot":"r","zz":[[[]]],"n":null)")},
        {"whitespace everywhere", " \r\n\t" + List(R"( { "tag" : 1 , "srvname" : "a" } )") + " \n"},
        {"no custom object", R"({"serverGroup":[],"serverData":[],"custom":[]})"},
        {"groups that are not objects", R"({"serverGroup":[1,{"tag":"2","hide":true,"name":7}],"custom":{}})"},
        {"UTF-8 of every length", List(R"({"tag":1,"srvname":"é中𝄞"})")},
    };
    for (const auto& c : cases) {
        const std::optional<TServerListFields> fast = Fast(c.doc);
        // Has to stop the test, because the next line dereferences the result. It also shows that
        // the fast path was really taken and not merely skipped.
        ASSERT_TRUE(fast.has_value()) << c.what;
        EXPECT_TRUE(*fast == Full(c.doc)) << c.what;
    }
}

// Refusing costs only speed, so the fast reader may decline input that the full parser can read.
// The limit for integers lies between two rows: 123456789012345 with 15 digits is accepted in the
// test above, 1234567890123456 with 16 is refused here.
TEST(ServerListFieldsTest, WhatTheFastReaderIsNotSureOfGoesToTheFullParser)
{
    const struct
    {
        const char* what;
        std::string doc;
    } cases[] = {
        {"a fraction", List(R"({"tag":1.0})")},
        {"an exponent", List(R"({"tag":1e0})")},
        {"16 digits", List(R"({"tag":1,"srvid":1234567890123456})")},
        {"a key given twice", List(R"({"tag":1,"tag":2})")},
        {"a root key given twice", List("", R"("srvRoot":"a","srvRoot":"b")")},
        {"a lone surrogate", List(R"({"tag":1,"srvname":"\ud83d"})")},
        {"an escaped NUL", List(R"({"tag":1,"srvname":"a\u0000b"})")},
        {"a byte-order mark", "\xEF\xBB\xBF" + List("")},
        {"a non-character", List("{\"tag\":1,\"srvname\":\"\xEF\xBF\xBF\"}")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Fast(c.doc).has_value()) << c.what;
    }
    // The model still reads them: the full parser takes over.
    TSrvlist list;
    // The fraction 1.0 is the first refused row above, so this load can only succeed through the
    // full parser.
    ASSERT_TRUE(list.InitServerLst(QByteArray::fromStdString(List(R"({"tag":1.0,"srvname":"x"})"))).Loaded());
    // Stops before Server(0) is used on an empty group.
    ASSERT_EQ(list.Group(0)->ServerCount(), 1);
    EXPECT_EQ(list.Group(0)->Server(0)->srvname, QStringLiteral("x"));
}

// Accepting one of these would hide the error, since the full parser would not be asked. The rows
// of brackets are well-formed JSON, but their root is an array and not an object; the hundred
// levels also try deep nesting.
TEST(ServerListFieldsTest, BrokenDocumentsAreNeverAcceptedByTheFastReader)
{
    const std::string broken[] = {
        List(R"({"tag":1,})"),
        List(R"({"tag":01})"),
        List(R"({"tag":-})"),
        List(R"({"tag":1 "srvname":"a"})"),
        List(R"({"tag":1,"srvname":"a)"),
        List("{\"tag\":1,\"srvname\":\"a\x01\"}"),
        List("{\"tag\":1,\"srvname\":\"\xC0\xAF\"}"),     // an overlong form
        List("{\"tag\":1,\"srvname\":\"\xED\xA0\x80\"}"), // a surrogate in UTF-8
        List("{\"tag\":1,\"srvname\":\"\xE6\xB8\"}"),     // a character cut short
        List(R"({"tag":tru})"),
        List(R"({"tag":1,"srvname":"\x"})"),
        List("") + "x",
        List("") + "{}",
        std::string(100, '[') + std::string(100, ']'),
        "[]",
        "",
    };
    for (const std::string& doc : broken) {
        EXPECT_FALSE(Fast(doc).has_value()) << doc;
    }
}

} // namespace
