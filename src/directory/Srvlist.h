#pragma once

#include "directory/DocumentResult.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// One server of the JSON server list as its group holds it. Values are kept as they came; the server
// model converts port and state.
struct TServerItem_JSON
{
    QString name_color;
    // srvip, or "s<mainsrvid>-<srvRoot>" when the document gives none.
    QString host;
    QString srvid;
    QString srvname;
    QString port;
    QString beta;
    // The state key in text form.
    QString state;
    QString urlsuffix;
    int mainsrvid = 0;
    int tag = 0;
    bool selected = false;
    bool operator==(const TServerItem_JSON&) const = default;
};

struct TServerListFields;

// A group of the server list: the servers that carry its tag, in document order.
class TServerGroupItem
{
public:
    TServerGroupItem(QString groupName, int groupTag, int groupHide)
        : name(std::move(groupName)), tag(groupTag), hide(groupHide)
    {}

    int ServerCount() const { return static_cast<int>(servers_.size()); }
    // Nothing when the index is outside 0 .. ServerCount() - 1.
    const TServerItem_JSON* Server(int index) const;
    TServerItem_JSON& AddServer(TServerItem_JSON server);
    // Room for that many more servers.
    void ReserveServers(int count);

    QString name;
    int tag = 0;
    int hide = 0;

private:
    std::vector<TServerItem_JSON> servers_;
};

// The operator's JSON server list: the groups in document order, each with its servers.
class TSrvlist
{
public:
    // Parses a document into the model, replacing the groups held before (unless the text is empty).
    // A missing "serverGroup", "custom" or "serverData" stops the parse at that step; the groups read
    // before it stay, without servers.
    DocumentResult InitServerLst(const QString& text);
    // The same for a text in UTF-8.
    DocumentResult InitServerLst(const QByteArray& utf8);

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    // Nothing when the index is outside 0 .. GroupCount() - 1.
    TServerGroupItem* Group(int index) const;
    TServerGroupItem& AddGroup(QString name, int tag, int hide);
    void Clear() { groups_.clear(); }

    QString resURL;
    QString sceneURL;
    QString gmResURL;
    QString resVer;
    QString refer;
    QString srvRoot;
    int hideCopyright = 0;

private:
    DocumentResult Load(TServerListFields fields);

    std::vector<std::unique_ptr<TServerGroupItem>> groups_;
};
