#pragma once

#include "BestTimes.h"

#include <QDir>
#include <QString>

// Runs the public tool and ours in turn, each into a fresh folder that is removed after it, so that neither
// always finds the disk cache the other left, and keeps the best run of each.
template <typename TheirsFn, typename OursFn>
void AlternateIntoFreshFolders(int runs, const QString& theirsFolder, TheirsFn theirs, BestTimes& theirsBest,
                               const QString& oursFolder, OursFn ours, BestTimes& oursBest)
{
    for (int run = 0; run < runs; ++run) {
        theirsBest.KeepBest(theirs(theirsFolder));
        QDir(theirsFolder).removeRecursively();
        oursBest.KeepBest(ours(oursFolder));
        QDir(oursFolder).removeRecursively();
    }
}
