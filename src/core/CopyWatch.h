#pragma once

#include <QtGlobal>

#include <functional>

// How a long copy into the game folder is followed and stopped. It lives on the thread that copies, and
// so do the calls it makes; each of them may be left empty.
class TCopyWatch
{
public:
    // Asked before every file and between the pieces of one: true stops the copy. What was half-written
    // then goes, so that nothing half-written ever stands under its final name.
    std::function<bool()> stopRequested;
    // A byte-by-byte copy begins (a file that cannot be hard-linked): from here on it may take a while.
    std::function<void()> copyBegins;
    // Bytes in place of all the copy has to place.
    std::function<void(qint64 total, qint64 done)> progress;

    bool Stopped() const { return stopRequested && stopRequested(); }
    // Bytes the copy will place, announced before it places them.
    void Expect(qint64 bytes) { total_ += bytes; }
    void Placed(qint64 bytes);
    // Tells copyBegins, once.
    void ByteCopyBegins();

private:
    qint64 total_ = 0;
    qint64 done_ = 0;
    bool copying_ = false;
};
