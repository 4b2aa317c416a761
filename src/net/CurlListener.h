#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The status line and headers of one answer, as libcurl hands them over.
struct CurlAnswer
{
    int status = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The last value of a header (names ignore letter case); empty when absent.
    QByteArray Header(const char* name) const;
};

// What a transfer tells as it goes, always on the session's thread. AnswerArrived and BodyArrived are
// called inside libcurl: false stops the transfer, and nothing more is told of it; neither may take the
// transfer out of its session.
class ICurlTransferListener
{
public:
    virtual ~ICurlTransferListener() = default;
    // Every byte that moved, either way: a sign of life.
    virtual void BytesMoved() = 0;
    // The headers of an answer are complete (interim 1xx answers are not told).
    virtual bool AnswerArrived(const CurlAnswer& answer) = 0;
    virtual bool BodyArrived(const char* data, qint64 size) = 0;
    // libcurl is through with the bytes at hand, outside its callbacks: a moment to pass them on.
    virtual void Settled() = 0;
    // The end, outside libcurl's callbacks: empty when the answer came whole, else libcurl's reason;
    // dropped when the session (its manager) went away.
    virtual void TransferEnded(const QString& error, bool dropped) = 0;
};
