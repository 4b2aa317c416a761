#pragma once

#include "game/MiniDownloadWorker.h"

class QNetworkAccessManager;

// Serves one queued request on a worker's thread: an image part is fetched, checked against its MD5 and
// written into the library's data file at its byte range; a plain file or sound is fetched in its ".z"
// form, inflated, checked and put in place through a file beside it. A piece already on disk with the
// right digest is not fetched again. Either way the clients are then told to reload the file. A failure
// is logged, and an image part goes back to psEmpty so that a later request tries again.
void RunMiniDownload(IMiniDownloadHost& host, QNetworkAccessManager& network, const TMiniRequest& job);
