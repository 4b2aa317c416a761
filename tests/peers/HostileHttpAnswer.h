#pragma once

#include "peers/ScriptedHttpPeer.h"

// A web server gone bad, by path prefix:
//   /endless/...   200 without a length, then bytes for as long as the client reads
//   /huge/...      200 announcing a length of a petabyte, then bytes for as long as the client reads
//   /slow/...      200 with a length of 1000, then one byte a second
//   /loop/...      302 to itself, for ever
//   /to-file/...   302 to file:///etc/passwd
//   /to-ftp/...    302 to an ftp address
TScriptedHttpPeer::Answer HostileHttpAnswer();
