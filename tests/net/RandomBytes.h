#pragma once

#include "common/RandomBytes.h"

#include <QByteArray>

// RandomBytes as a QByteArray, for bodies and files.
inline QByteArray RandomByteArray(qsizetype size, unsigned seed = 7)
{
    const auto bytes = RandomBytes(static_cast<std::size_t>(size), seed);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), size);
}
