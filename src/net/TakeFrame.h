#pragma once

#include <QByteArray>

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
