#pragma once

#include "common/TestPaths.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <filesystem>

// A real nginx on a free loopback port, serving files from a temporary folder. Started by the
// constructor (which throws when nginx cannot be started), stopped by the destructor.
//
// The default configuration (tests/nginx/nginx.conf.in) serves the folder as it is, with
// "application/json" for *.json (no character set), "charset=GBK" for *.gbk.json, "charset=utf-8" for
// *.utf8.json, fixed answers at /status/404, /status/500, /status/503, /redirect/<path> as a 302 to
// /<path>, /hops/<n>/<path> as n redirects (1 to 7) to /<path>, /redirect-to-file and /redirect-to-ftp as
// redirects out of the web, /norange/<path> as /<path> without ranges and /slow/<path> as /<path> at
// 256 KiB/s, /paced/<path> as /<path> at 512 KiB/s. Ranges are served as nginx does.
class NginxServer
{
public:
    // A template of our own may replace the default one; it is given the same @PORT@, @ROOT@ and
    // @PREFIX@.
    explicit NginxServer(const std::filesystem::path& configTemplate = DefaultTemplate());
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static std::filesystem::path DefaultTemplate();

    quint16 Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (which starts with "/").
    QString Url(const QString& path) const;
    // The served folder.
    const std::filesystem::path& Root() const { return root_; }
    // Writes a file under the served folder (creating its folders).
    void WriteFile(const std::string& relativePath, const QByteArray& bytes) const;
    void RemoveFile(const std::string& relativePath) const;
    // The access log so far, one line per request (with the default configuration:
    // "<method> <uri> <status> ua=\"<user agent>\" cache=\"<Cache-Control>\" pragma=\"<Pragma>\"
    // range=\"<Range>\" ae=\"<Accept-Encoding>\"").
    std::string AccessLog() const;

private:
    bool TryStart(const std::filesystem::path& configTemplate);

    testpaths::TempDir temp_;
    std::filesystem::path root_;
    std::filesystem::path prefix_;
    quint16 port_ = 0;
    QProcess process_;
};
