#pragma once

#include "update/HttpUpdateTool.h"

// Entries published on a cloud drive's share page: Prepare reads the page for the real download address.
// Without one, the download fails with "<FileName>下载失败".
class TShareUpdateTool : public THttpUpdateTool
{
public:
    using THttpUpdateTool::THttpUpdateTool;
    bool Download() override;

    bool Resolved = false;
};

// Baidu: the page carries the address as \"dlink\":\"...\" in its source.
class TBAIDUStoreUpdateTool : public TShareUpdateTool
{
public:
    using TShareUpdateTool::TShareUpdateTool;
    // Also rewrites the entry's Url to the address found.
    void Prepare() override;
};

// 360: the page names the file (surl, nid); the share service's download endpoint answers the address.
class T360StoreUpdateTool : public TShareUpdateTool
{
public:
    using TShareUpdateTool::TShareUpdateTool;
    void Prepare() override;
};

// The download address in a Baidu share page: the text after \"dlink\":\" up to the next double quote
// (never taking the page's last character), doubled backslashes removed; empty without the marker.
QString BaiduDownloadLink(const QString& page);
// The 360 download endpoint's address for a share page: base + "/share/downloadfile?nid=...&shorturl=...";
// empty when the page lacks either name.
QString Share360DownloadRequest(const QString& page, const QString& base);
// The address in the endpoint's answer, backslashes removed; empty without one.
QString Share360DownloadLink(const QString& answer);
