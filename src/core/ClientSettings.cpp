/*
 * Holds the fixed resolution list; its order matters because settings store a position, and
 * kFallbackResolutionIndex 7 must stay "1024x768".
 */
#include "core/ClientSettings.h"

const QStringList& ResolutionList()
{
    static const QStringList list{
        QStringLiteral("1600x900"), QStringLiteral("1440x900"), QStringLiteral("1366x768"),
        QStringLiteral("1360x768"), QStringLiteral("1280x800"), QStringLiteral("1280x768"),
        QStringLiteral("1152x864"), QStringLiteral("1024x768"), QStringLiteral("800x600"),
    };
    return list;
}
