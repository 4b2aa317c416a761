/*
 * Reads the local clock once and formats it, padding only minutes and seconds.
 */
#include "net/DateTimeText.h"

#include <QDateTime>

QString DateTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}
