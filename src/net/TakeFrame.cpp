/*
 * Locates the first frame by position; TakeFrame then copies what TakeFrameSpan found.
 */
#include "net/TakeFrame.h"

TFrameSpan TakeFrameSpan(QByteArrayView buffer)
{
    if (buffer.isEmpty()) {
        return {};
    }
    const qsizetype hash = buffer.indexOf('#');
    if (buffer.size() >= 2 && hash >= 0) {
        const QByteArrayView data = buffer.sliced(hash + 1);
        const qsizetype bang = data.indexOf('!');
        if (bang >= 0) {
            // For "#ab!cd" the frame is "ab" and restStart is 4, just past "!".
            return {data.first(bang), hash + 1 + bang + 1};
        }
        // No end yet: keep "#" and what follows.
        return {{}, hash};
    }
    // Without a "#", restStart is the buffer's size and nothing is kept.
    return {{}, hash >= 0 ? hash : buffer.size()};
}

TFrameSplit TakeFrame(const QByteArray& buffer)
{
    const TFrameSpan span = TakeFrameSpan(buffer);
    return {span.frame.toByteArray(), buffer.sliced(span.restStart)};
}
