#pragma once

#include "directory/Srvlist.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// What the model takes from a JSON server list, read either by the fast reader or by the full parser;
// both fill it the same way, so that the model is built in one place.
struct TServerGroupFields
{
    QString name;
    int tag = 0;
    int hide = 0;
    bool operator==(const TServerGroupFields&) const = default;
};

struct TServerListFields
{
    QString resURL;
    QString sceneURL;
    QString gmResURL;
    QString resVer;
    QString refer;
    QString srvRoot;
    // Each is missing when the document lacks its member or gives it another type.
    std::optional<std::vector<TServerGroupFields>> serverGroup;
    std::optional<int> hideCopyright;
    // In document order, hidden servers left out; `host` is empty where the document gives no srvip.
    std::optional<std::vector<TServerItem_JSON>> serverData;
    bool operator==(const TServerListFields&) const = default;
};

// The fast reader, for lists of many thousands of servers: nothing when the text leaves the part of JSON
// it reads exactly as the full parser does (see TJsonCursor), and the full parser must decide.
std::optional<TServerListFields> ScanServerList(std::string_view utf8);

// The same fields from a document the full parser read.
TServerListFields ServerListFieldsOf(const QJsonObject& root);
