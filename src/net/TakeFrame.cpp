#include "net/TakeFrame.h"

TFrameSplit TakeFrame(const QByteArray& buffer)
{
    if (buffer.isEmpty()) {
        return {};
    }
    const qsizetype hash = buffer.indexOf('#');
    if (buffer.size() >= 2 && hash >= 0) {
        const QByteArray data = buffer.mid(hash + 1);
        const qsizetype bang = data.indexOf('!');
        if (bang >= 0) {
            return {data.left(bang), data.mid(bang + 1)};
        }
        return {{}, '#' + data};
    }
    return {{}, hash >= 0 ? buffer.mid(hash) : QByteArray()};
}
