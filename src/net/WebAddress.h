#pragma once

#include <QString>
#include <QUrl>

// The one answer to "is this an http or https address": a valid URL whose scheme is http or https (in any
// letter case) and that names a host. Whatever the launcher fetches, follows in a redirect or hands to
// the system browser is one; nothing else is (file:, javascript:, mailto:, a program's path, "http://").
//
// Defined here in the header on purpose: the web view module (src/ui/webview) is a shared module built
// from position-independent objects and links no launcher library, yet applies this same check.
inline bool IsWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}
