// Prints what the fake game client received in a game folder: its command line and folder, the launch
// record deciphered field by field and env.json decrypted. For the demo's log and for trying by hand.
//   launch-record-dump <game folder>
#include "common/GameClientReport.h"

#include <QJsonDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: launch-record-dump <game folder>\n");
        return 2;
    }
    const auto report = GameClientReport::Read(argv[1]);
    if (!report) {
        std::fprintf(stderr, "launch-record-dump: no report of the fake game client in %s\n", argv[1]);
        return 1;
    }
    std::printf("game client command line: %s\ngame client folder: %s\n", report->command.c_str(),
                report->folder.c_str());
    const auto record = DecodeLaunchText(report->argument);
    if (record.size() != 764) {
        std::printf("launch record: %zu bytes, not 764\n", record.size());
        return 1;
    }
    std::printf("launch record: server name \"%s\", address %s, port %d, key \"%s\", resource folder \"%s\"\n",
                ShortTextAt(record, 0).c_str(), ShortTextAt(record, 31).c_str(), Int32At(record, 348),
                ShortTextAt(record, 62).c_str(), ShortTextAt(record, 297).c_str());
    std::printf("launch record: full screen %d, vertical sync %d, 3D %d, micro-client %d, window %dx%d, new "
                "interface %d, channel port %d, client type %d, auto client type %d, marker %d, assistant %d\n",
                record[352], record[353], record[354], record[355], Int32At(record, 356), Int32At(record, 360),
                record[364], Int32At(record, 368), record[372], record[374], record[375], record[632]);
    QJsonObject env = DecodeEnvJsonFile(report->envJson);
    // The signing key is a secret of the operator: not printed.
    env.remove(QStringLiteral("signkey"));
    std::printf("env.json: %s\n", QJsonDocument(env).toJson(QJsonDocument::Compact).constData());
    return 0;
}
