#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One step of the framing of the login-server connection and the micro-client channel: messages travel as
// "#" message "!".
struct TFrameSplit
{
    QByteArray frame;
    QByteArray rest;
};

// Takes the first frame off the received text. Text before the first "#" is dropped; without a "!"
// after it, the frame is empty and the rest keeps "#" and what follows for the next read.
TFrameSplit TakeFrame(const QByteArray& buffer);

// The same step without copying: the frame as a view into the buffer, and where the rest begins (the rest
// is always the buffer's tail from there). For readers that take many frames off one large buffer.
struct TFrameSpan
{
    QByteArrayView frame;
    qsizetype restStart = 0;
};
TFrameSpan TakeFrameSpan(QByteArrayView buffer);
