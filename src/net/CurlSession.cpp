#include "net/CurlSession.h"

#include "net/CurlTransfer.h"

#include <QNetworkAccessManager>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// libcurl's global set-up, once per process before the first handle.
void InitialiseCurlOnce()
{
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            std::fputs("curl_global_init failed\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)initialised;
}

} // namespace

TCurlSession& TCurlSession::Of(QNetworkAccessManager& manager)
{
    if (auto* session = manager.findChild<TCurlSession*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *session;
    }
    return *new TCurlSession(&manager);
}

TCurlSession::TCurlSession(QObject* parent) : QObject(parent)
{
    InitialiseCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        std::fputs("curl_multi_init failed\n", stderr);
        std::abort();
    }
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TCurlSession::OnSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &TCurlSession::OnTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

TCurlSession::~TCurlSession()
{
    // Each transfer takes its handle out as it hears of the end.
    while (!transfers_.empty()) {
        TCurlTransfer* transfer = transfers_.begin()->second;
        Remove(*transfer);
        transfer->SessionGone();
    }
    watchers_.clear();
    curl_multi_cleanup(multi_);
}

bool TCurlSession::Add(TCurlTransfer& transfer)
{
    if (curl_multi_add_handle(multi_, transfer.Easy()) != CURLM_OK) {
        return false;
    }
    transfers_[transfer.Easy()] = &transfer;
    return true;
}

void TCurlSession::Remove(TCurlTransfer& transfer)
{
    if (acting_) {
        std::fputs("TCurlSession::Remove inside a curl callback\n", stderr);
        std::abort();
    }
    if (transfers_.erase(transfer.Easy()) > 0) {
        curl_multi_remove_handle(multi_, transfer.Easy());
    }
}

int TCurlSession::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<TCurlSession*>(self)->Watch(socket, what);
    return 0;
}

int TCurlSession::OnTimer(CURLM*, long milliseconds, void* self)
{
    auto* session = static_cast<TCurlSession*>(self);
    if (milliseconds < 0) {
        session->timer_.stop();
    } else {
        session->timer_.start(static_cast<int>(milliseconds));
    }
    return 0;
}

void TCurlSession::Watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto found = watchers_.find(socket);
        if (found != watchers_.end()) {
            // Possibly inside the notifier's own signal: switched off now, deleted from the event loop.
            for (auto* notifier : {found->second.read.release(), found->second.write.release()}) {
                if (notifier != nullptr) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
            }
            watchers_.erase(found);
        }
        return;
    }
    Watcher& watcher = watchers_[socket];
    const auto ensure = [this, socket](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                                       int events) {
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            connect(notifier.get(), &QSocketNotifier::activated, this, [this, socket, events] { Act(socket, events); });
        }
    };
    const bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (read) {
        ensure(watcher.read, QSocketNotifier::Read, CURL_CSELECT_IN);
    }
    if (write) {
        ensure(watcher.write, QSocketNotifier::Write, CURL_CSELECT_OUT);
    }
    if (watcher.read) {
        watcher.read->setEnabled(read);
    }
    if (watcher.write) {
        watcher.write->setEnabled(write);
    }
}

void TCurlSession::Act(curl_socket_t socket, int events)
{
    int running = 0;
    acting_ = true;
    curl_multi_socket_action(multi_, socket, events, &running);
    acting_ = false;
    DeliverEnds();
    // Each may end or remove others as it hears this.
    std::vector<CURL*> easies;
    easies.reserve(transfers_.size());
    for (const auto& [easy, transfer] : transfers_) {
        easies.push_back(easy);
    }
    for (CURL* easy : easies) {
        if (auto found = transfers_.find(easy); found != transfers_.end()) {
            found->second->Settled();
        }
    }
}

void TCurlSession::DeliverEnds()
{
    // Collected first: an end may start or remove other transfers.
    std::vector<std::pair<CURL*, CURLcode>> ends;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
            ends.emplace_back(message->easy_handle, message->data.result);
        }
    }
    for (const auto& [easy, code] : ends) {
        auto found = transfers_.find(easy);
        if (found == transfers_.end()) {
            continue; // taken out meanwhile
        }
        TCurlTransfer* transfer = found->second;
        Remove(*transfer);
        transfer->Done(code);
    }
}
