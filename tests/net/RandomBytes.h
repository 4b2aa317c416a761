#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// Bytes that no layer can pack or mistake for text, the same for the same seed.
inline QByteArray RandomBytes(qsizetype size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}
