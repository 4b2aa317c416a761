#pragma once

#include "game/MiniResFileInfo.h"
#include "miniresformat/MiniResRules.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The resource description document that the operator publishes at MiniURL (written by the
// launcher-minires tool; the operator's guide gives its form). Its sizes, counts and names keep the rules of
// miniresformat/MiniResRules.h, which the tool checks too; names become paths in the game folder.

struct TMiniResDescriptionResult
{
    // Null when the document was refused; `error` says why.
    std::unique_ptr<TMiniResFilePackage> package;
    QString error;
};

TMiniResDescriptionResult ParseMiniResDescription(const QByteArray& document);

// Whether the name keeps the naming rule of miniresformat::NameProblem.
bool IsSafeResourceName(const QString& name);
