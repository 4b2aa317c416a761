/*
 * Turns share pages into download addresses. Prepare must run before Download: it fetches the
 * page, and for 360 a second answer, picks out the link and sets Address and Resolved. Download
 * then goes through the plain HTTP tool, or fails at once when nothing was resolved.
 */
#include "update/ShareUpdateTools.h"

#include "update/PageText.h"

QString BaiduDownloadLink(const QString& page)
{
    // A raw string: the backslashes before the quotes belong to the marker, since the page holds
    // this text in escaped form.
    const QString marker = QStringLiteral(R"(\"dlink\":\")");
    const qsizetype start = page.indexOf(marker);
    if (start < 0) {
        return {};
    }
    QString link;
    for (qsizetype i = start + marker.size(); i < page.size() - 1 && page.at(i) != u'"'; ++i) {
        link += page.at(i);
    }
    return link.remove(QStringLiteral("\\\\"));
}

QString Share360DownloadRequest(const QString& page, const QString& base)
{
    const QString surl = ExtractBetween(page, QStringLiteral("surl : '"), QStringLiteral("',"));
    const QString nid = ExtractBetween(page, QStringLiteral("nid : '"), QStringLiteral("',"));
    if (surl.isEmpty() || nid.isEmpty()) {
        return {};
    }
    // With nid "12" and surl "a/b" the address ends in "?nid=12&shorturl=a%2Fb".
    return base + QStringLiteral("/share/downloadfile?nid=") + AddressPiece(nid) + QStringLiteral("&shorturl=") +
           AddressPiece(surl);
}

QString Share360DownloadLink(const QString& answer)
{
    return ExtractBetween(answer, QStringLiteral(R"(downloadurl":")"), QStringLiteral("\"")).remove(u'\\');
}

bool TShareUpdateTool::Download()
{
    // Address still names the share page at this point, and fetching it would store the page
    // itself as the entry's file.
    if (!Resolved) {
        Status(Item.FileName + QStringLiteral("下载失败"));
        return false;
    }
    return THttpUpdateTool::Download();
}

void TBAIDUStoreUpdateTool::Prepare()
{
    const std::optional<QString> page = HttpGetText(Network(), Item.Url, Limits);
    if (!page) {
        // Each early return leaves Resolved false; the failure is reported to the user later, by
        // Download.
        return;
    }
    const QString link = BaiduDownloadLink(*page);
    if (link.isEmpty()) {
        return;
    }
    Item.Url = link;
    // Address was copied from the Url at construction, so changing the Url alone would not reach
    // the request.
    Address = link;
    Resolved = true;
}

void T360StoreUpdateTool::Prepare()
{
    const std::optional<QString> page = HttpGetText(Network(), Item.Url, Limits);
    if (!page) {
        return;
    }
    const QString request = Share360DownloadRequest(*page, Services.sharePageBase);
    if (request.isEmpty()) {
        return;
    }
    const std::optional<QString> answer = HttpGetText(Network(), request, Limits);
    if (!answer) {
        return;
    }
    const QString link = Share360DownloadLink(*answer);
    // Only Address changes here; the entry's Url keeps naming the share page.
    if (!link.isEmpty()) {
        Address = link;
        Resolved = true;
    }
}
