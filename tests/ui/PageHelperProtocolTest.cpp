#include "ui/PageHelperProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace pagehelper;

TEST(PageHelperProtocol, CommandsReadBackAsSent)
{
    const Command embed = ParseCommand(EmbedCommand(0x400020, 560, 226));
    EXPECT_EQ(embed.Kind, CommandKind::Embed);
    EXPECT_EQ(embed.Window, 0x400020u);
    EXPECT_EQ(embed.Width, 560);
    EXPECT_EQ(embed.Height, 226);

    const Command size = ParseCommand(SizeCommand(0, 32768));
    EXPECT_EQ(size.Kind, CommandKind::Size);
    EXPECT_EQ(size.Height, 32768);

    // Spaces, a query, non-ASCII text and a fragment travel in the encoded form, which has no space or break.
    const QUrl address(QStringLiteral("http://127.0.0.1:18080/a b/公告.html?x=1 2&y=中#top"));
    const QByteArray line = LoadCommand(address);
    EXPECT_FALSE(line.contains('\n'));
    const Command load = ParseCommand(line);
    EXPECT_EQ(load.Kind, CommandKind::Load);
    EXPECT_EQ(load.Url, address);
}

TEST(PageHelperProtocol, MalformedCommandsAreNone)
{
    for (const char* line :
         {"", "embed", "embed 0 10 10", "embed x 10 10", "embed 5 -1 10", "embed 5 10", "embed 5 1 1 1", "size 10",
          "size 40000 10", "size ten 10", "load", "load http://a/ b", "jump 1 2"}) {
        EXPECT_EQ(ParseCommand(line).Kind, CommandKind::Unknown) << line;
    }
}

TEST(PageHelperProtocol, EventsReadBackAsSent)
{
    const QUrl page(QStringLiteral("https://example.test/notice?id=7#n"));
    const Event loaded = ParseEvent(LoadedEvent(true, page));
    EXPECT_EQ(loaded.Kind, EventKind::Loaded);
    EXPECT_TRUE(loaded.Ok);
    EXPECT_EQ(loaded.Url, page);

    // A page that failed before it had an address.
    const Event failed = ParseEvent(LoadedEvent(false, QUrl()));
    EXPECT_EQ(failed.Kind, EventKind::Loaded);
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Url.isEmpty());

    const QByteArray titleLine = TitleEvent(QStringLiteral("公告\r\n第二行"));
    EXPECT_FALSE(titleLine.contains('\n'));
    const Event title = ParseEvent(titleLine);
    EXPECT_EQ(title.Kind, EventKind::Title);
    EXPECT_EQ(title.Text, QStringLiteral("公告  第二行"));

    EXPECT_EQ(ParseEvent(UrlEvent(page)).Url, page);

    // Only the scheme of a refused address leaves the program: addresses can carry session tokens.
    const QByteArray refusedLine = RefusedEvent(QUrl(QStringLiteral("data:text/html,token=secret")));
    EXPECT_FALSE(refusedLine.contains("secret"));
    const Event refused = ParseEvent(refusedLine);
    EXPECT_EQ(refused.Kind, EventKind::Refused);
    EXPECT_EQ(refused.Text, QStringLiteral("data"));

    for (const char* line : {"", "loaded", "loaded 2 http://a/", "loadedx 1 http://a/", "bogus text"}) {
        EXPECT_EQ(ParseEvent(line).Kind, EventKind::Unknown) << line;
    }
}

} // namespace
