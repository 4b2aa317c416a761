#pragma once

#include "game/MiniResFileInfo.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The resource description document that the operator publishes at MiniURL (written by the
// launcher-minires tool; the operator's guide gives its form). Every size is bounded and every file name
// must be a plain relative path, since names become paths in the game folder.
namespace minires {
inline constexpr qint64 kMaxDocumentBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxImageFiles = 4096;
// Part numbers travel as 16-bit numbers in places: more would alias.
inline constexpr int kMaxParts = 65536;
inline constexpr int kMaxImages = 4 * 1024 * 1024;
inline constexpr qint64 kMaxPartBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxPlainFiles = 262144;
inline constexpr qint64 kMaxPlainFileBytes = 1024LL * 1024 * 1024;
// A request carries at most 200 bytes of name.
inline constexpr int kMaxNameBytes = 200;
} // namespace minires

struct TMiniResDescriptionResult
{
    // Null when the document was refused; `error` says why.
    std::unique_ptr<TMiniResFilePackage> package;
    QString error;
};

TMiniResDescriptionResult ParseMiniResDescription(const QByteArray& document);

// A name that may become a path below the game folder and part of an address: relative, "/" or "\"
// between non-empty components, none of them "." or "..", no drive letter, no control character, at
// most kMaxNameBytes of UTF-8.
bool IsSafeResourceName(const QString& name);
