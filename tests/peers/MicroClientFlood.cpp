/*
 * Sends repeated chunks over several non-blocking sockets from one thread, taking the clients in
 * turn and filling each socket until it accepts no more. Connect comes first and must not overlap
 * a run, as the client list has no lock; Start launches the run and Wait joins it. The counters
 * are atomic so another thread can read them meanwhile.
 */
#include "peers/MicroClientFlood.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TMicroClientFlood::~TMicroClientFlood()
{
    Wait();
    for (const Client& client : clients_) {
        ::close(client.fd);
    }
}

// Each list needs at least one non-empty chunk: Run indexes the first one and would never leave
// its send loop on empty ones alone.
bool TMicroClientFlood::Connect(std::uint16_t port, std::vector<std::vector<QByteArray>> chunksOfEachClient)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.128", &address.sin_addr);
    for (std::vector<QByteArray>& chunks : chunksOfEachClient) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        // Stored before connecting, so the destructor closes the descriptor even when connect
        // fails.
        clients_.push_back(Client{fd, std::move(chunks)});
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void TMicroClientFlood::Start(std::chrono::milliseconds duration)
{
    // Set here and not on the thread, so a caller never sees false merely because the thread has
    // not begun. A second run needs Wait first: assigning over a joinable thread terminates the
    // program.
    running_ = true;
    thread_ = std::thread([this, duration] { Run(duration); });
}

void TMicroClientFlood::Wait()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TMicroClientFlood::Run(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    std::vector<pollfd> polls(clients_.size());
    while (std::chrono::steady_clock::now() < end) {
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            Client& client = clients_[i];
            // poll ignores negative descriptors, so a closed client cannot keep waking it.
            polls[i] = {client.open ? client.fd : -1, POLLOUT, 0};
            // Everything the socket takes now, then on to the next client.
            while (client.open) {
                const QByteArray& chunk = client.chunks[client.chunk];
                const ssize_t written =
                    ::send(client.fd, chunk.constData() + client.offset,
                           static_cast<std::size_t>(chunk.size() - client.offset), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (written < 0) {
                    // A full send buffer or an interrupting signal only ends this client's turn;
                    // another error retires it.
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                        client.open = false;
                        ++closed_;
                    }
                    break;
                }
                sent_ += written;
                client.offset += written;
                if (client.offset == chunk.size()) {
                    client.offset = 0;
                    client.chunk = (client.chunk + 1) % client.chunks.size();
                }
            }
        }
        ::poll(polls.data(), polls.size(), 5);
    }
    running_ = false;
}
