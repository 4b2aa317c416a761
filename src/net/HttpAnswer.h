#pragma once

#include "net/HttpCall.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// How an answer's status line and headers are read, whichever engine carried them: both engines of
// THttpCall judge answers by these, so that limits, ranges and failure texts are the same.

bool IsSuccessStatus(int status);
bool IsRedirectStatus(int status);

// "the answer is larger than <maxBytes> bytes"
QString LargerThan(qint64 maxBytes);
// "HTTP status 404 Not Found"
QString StatusFailureText(int status, const QByteArray& reasonPhrase);
// An address for the log: without user name and password.
QString AddressForLog(const QUrl& url);

// Where a 2xx body lies in the resource, or why it is refused.
struct AnswerBody
{
    HttpFailure failure = HttpFailure::None;
    QString error;
    // Where the body starts in the resource: rangeStart for a 206 answer, else 0.
    qint64 offset = 0;
    // The size of the whole resource, -1 while unknown.
    qint64 total = -1;
    // The body's own length when it tells the number of bytes that arrive (no content coding), else -1.
    qint64 length = -1;
};

// Judges the headers of a 2xx answer against the request: a 206 must start where the request's range
// did, and neither the body nor the whole resource may exceed maxBytes.
AnswerBody JudgeAnswerBody(const HttpRequest& request, int status, const QByteArray& contentLength,
                           const QByteArray& contentEncoding, const QByteArray& contentRange);

// "bytes */1000" of a 416 answer: the size of the resource, -1 when not given.
qint64 UnsatisfiedRangeSize(const QByteArray& contentRange);
