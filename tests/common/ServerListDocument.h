#pragma once

#include <QByteArray>
#include <QString>

// A JSON server list of `groups` groups with `perGroup` servers each (tags 1..groups, Chinese names,
// every server with its own address and port), as an operator publishes it. Header-only so that the
// benchmarks can use it without the test fixtures.
inline QByteArray MakeServerListDocument(int groups, int perGroup, const QString& srvRoot = QStringLiteral("game.test"))
{
    QByteArray doc;
    doc.reserve(static_cast<qsizetype>(groups) * perGroup * 200 + 1024);
    doc += R"({"resURL":"http://res.test/","sceneURL":"","gmResURL":"","resVer":"1","refer":"","srvRoot":")";
    doc += srvRoot.toUtf8();
    doc += R"(","serverGroup":[)";
    for (int g = 1; g <= groups; ++g) {
        doc += (g > 1 ? "," : "");
        doc += R"({"tag":)" + QByteArray::number(g) + R"(,"hide":0,"name":")" +
               QStringLiteral("第%1大区").arg(g).toUtf8() + R"("})";
    }
    doc += R"(],"custom":{"hideCopyright":0},"serverData":[)";
    int id = 0;
    for (int g = 1; g <= groups; ++g) {
        for (int s = 0; s < perGroup; ++s, ++id) {
            doc += (id > 0 ? ",\n" : "\n");
            doc += R"({"tag":)" + QByteArray::number(g) + R"(,"mainsrvid":)" + QByteArray::number(id) + R"(,"state":)" +
                   QByteArray::number(1 + id % 4) + R"(,"srvip":"10.)" + QByteArray::number(id / 65536 % 256) + '.' +
                   QByteArray::number(id / 256 % 256) + '.' + QByteArray::number(id % 256) + R"(","srvid":")" +
                   QByteArray::number(100000 + id) + R"(","srvname":")" + QStringLiteral("服务器%1").arg(id).toUtf8() +
                   R"(","port":")" + QByteArray::number(7000 + id % 1000) +
                   R"(","beta":"0","urlsuffix":"","name_color":"#FFFFFF"})";
        }
    }
    doc += "\n]}\n";
    return doc;
}
