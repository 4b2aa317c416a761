#pragma once

#include <QByteArray>
#include <QString>

// The login server of the selected server entry, as the controller hands it to the connection and keeps it
// (TuClientApp::SelectedServer).
struct TLoginServer
{
    QString DisplayName;
    // Transport key text of the entry (base64, enciphered with the long key text).
    QByteArray Key;
    // A dotted IPv4 address: the controller resolves host names first. A name that did not resolve is
    // kept as it is, so that the connection attempt fails and reports it as any other socket error.
    QString Address;
    int Port = 0;
    // The entry's Srvid as a number; 0 for none.
    int ServerId = 0;
    // The tree node picked: its value as the default server (1-based display position), -1 for a
    // selection from the server combobox.
    int Index = -1;
};
