#pragma once

#include "launcherrecord/TrustKeyBlock.h"

#include <QString>

#include <memory>

struct DocumentTrust;

// The checks of signed publication for the launcher of `title`, from the keys its packed copy carries:
// nothing for a copy without keys (it behaves as copies always did), a trust that refuses every document
// for a damaged key block, else the keys with the serials of the title kept in the user's private folder.
// Logs which it is, with the keys' fingerprints.
std::shared_ptr<const DocumentTrust> DocumentTrustOfCopy(const TrustKeys& keys, const QString& title);
