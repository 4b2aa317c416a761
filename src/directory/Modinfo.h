#pragma once

#include "directory/DocumentResult.h"

#include <QJsonObject>
#include <QString>

// The operator's mod information: where the server list lies, which pages the launcher shows and where
// its own update comes from. A fresh instance holds empty texts and zeros.
class TModinfo
{
public:
    // Fills the instance from a document. An empty text or one that is not a JSON object leaves the
    // instance unchanged. Without a "modData" array the top-level values are read and the result is
    // Incomplete; with an empty one the nine mod texts keep their values.
    DocumentResult Parse(const QString& text);

    const QString& resURL() const { return resURL_; }
    const QString& resVer() const { return resVer_; }
    const QString& refer() const { return refer_; }
    int urlsuffix() const { return urlsuffix_; }
    int currVersion() const { return currVersion_; }
    int reviewVersion() const { return reviewVersion_; }

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const QString& logo() const { return logo_; }
    const QString& srvlist() const { return srvlist_; }
    const QString& operid() const { return operid_; }
    const QString& winURL() const { return winURL_; }
    const QString& noticeURL() const { return noticeURL_; }
    const QString& homeURL() const { return homeURL_; }
    const QString& helpURL() const { return helpURL_; }

    // The operator's launcher settings: the "launcher" member of the last document read (empty without
    // one, or when it is not an object).
    const QJsonObject& launcher() const { return launcher_; }

private:
    QString resURL_;
    QString resVer_;
    QString refer_;
    int urlsuffix_ = 0;
    int currVersion_ = 0;
    int reviewVersion_ = 0;

    QString id_;
    QString name_;
    QString logo_;
    QString srvlist_;
    QString operid_;
    QString winURL_;
    QString noticeURL_;
    QString homeURL_;
    QString helpURL_;

    QJsonObject launcher_;
};
