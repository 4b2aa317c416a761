#pragma once

class QNetworkAccessManager;

// The network access manager of the calling thread, made on first use and gone with the thread (the
// application's for its own thread). A manager serves only the thread that made it, so every subsystem
// asks here instead of making its own.
QNetworkAccessManager& ThreadNetworkManager();
