#include "core/CopyWatch.h"

void TCopyWatch::Placed(qint64 bytes)
{
    done_ += bytes;
    if (progress) {
        progress(total_, done_);
    }
}

void TCopyWatch::ByteCopyBegins()
{
    if (copying_) {
        return;
    }
    copying_ = true;
    if (copyBegins) {
        copyBegins();
    }
}
