#pragma once

#include <QString>

// Host names of the login servers. The lookups block the caller (the window's thread waits, as the
// player has just picked a server).

// True when the text holds a dotted IPv4 address anywhere in it: the test is not anchored, so
// "x1.2.3.4y" passes too.
bool IsIPv4Address(const QString& text);

// The last IPv4 address the system's name resolution gives for the name, in dotted form; empty when the
// lookup fails.
QString ResolveHost(const QString& name);

// The IPv4 address that a connection to the name would reach (the first one the resolution gives);
// empty when the lookup fails. Logs the name and the result.
QString GetHostIP(const QString& name);
