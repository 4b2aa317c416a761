#pragma once

#include "launcherrecord/ExecutableRecord.h"

#include <string>
#include <string_view>

// The operator's configuration: a UTF-8 text file of "Field=value" lines naming the record's fields
// exactly (sTitle, ServerListURL, ServerListURL2, ServerListURL3, sAppName, sHomePage, sConfigAddress,
// sGameAddress, sSignKey, nGMNum, nGMChannel). Every field must be present (a value may be empty);
// blank lines and lines starting with ";" or "#" are ignored; spaces around names and values are
// dropped. The skin fields are not among them: the packing sets them.
//
// Throws PackError listing every problem: a missing, unknown or repeated field, a line without "=",
// text that is not UTF-8, holds a control character, has a character the ANSI code page cannot hold or is
// longer than its field there, a number that is not a 32-bit integer.
AExecutableStructure ParseOperatorConfig(std::string_view text, const std::string& fileName);

// The configuration fields of a record in the same form (with the skin fields as comments); the signing
// key only when `showSecrets`.
std::string FormatOperatorConfig(const AExecutableStructure& record, bool showSecrets);
