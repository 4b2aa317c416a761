// The link peer as a program, for benchmarks and trying the launcher by hand behind a slow link:
//   link-proxy --to 127.0.0.1:<port> [--listen <port>] [--delay-ms <ms> (25)] [--mbit <Mbit/s> (100)]
// Prints the port it listens on and serves until SIGINT or SIGTERM.
#include "peers/LinkProxy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Usage(int code)
{
    std::fprintf(code == 0 ? stdout : stderr,
                 "usage: link-proxy --to 127.0.0.1:<port> [--listen <port> (any free one)] [--delay-ms <ms> (25)]\n"
                 "                  [--mbit <Mbit/s> (100)]\n"
                 "Forwards every connection to the target, each byte delayed by the delay in each direction\n"
                 "(connection set-up included), each direction capped at the rate.\n");
    std::exit(code);
}

double Number(const char* text, const char* option)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "link-proxy: %s wants a number, not %s\n", option, text);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    std::string targetAddress;
    long targetPort = -1;
    long listenPort = 0;
    LinkShape shape;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help") {
            Usage(0);
        }
        if (i + 1 >= argc) {
            Usage(2);
        }
        const char* value = argv[++i];
        if (option == "--to") {
            const std::string_view text = value;
            const auto colon = text.rfind(':');
            if (colon == std::string_view::npos) {
                Usage(2);
            }
            targetAddress = std::string(text.substr(0, colon));
            targetPort = static_cast<long>(Number(value + colon + 1, "--to"));
        } else if (option == "--listen") {
            listenPort = static_cast<long>(Number(value, "--listen"));
        } else if (option == "--delay-ms") {
            shape.delay = std::chrono::microseconds(static_cast<long long>(Number(value, "--delay-ms") * 1000));
        } else if (option == "--mbit") {
            shape.bitsPerSecond = Number(value, "--mbit") * 1e6;
        } else {
            Usage(2);
        }
    }
    if (targetPort <= 0 || targetPort > 65535 || listenPort > 65535) {
        Usage(2);
    }
    // Waited for below, not delivered: the proxy's destructor runs and closes every connection.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    try {
        LinkProxy proxy(targetAddress, static_cast<std::uint16_t>(targetPort), shape,
                        static_cast<std::uint16_t>(listenPort));
        std::printf("link proxy on 127.0.0.1:%u to %s:%ld, %.3f ms each way, %.3f Mbit/s\n", proxy.Port(),
                    targetAddress.c_str(), targetPort, static_cast<double>(shape.delay.count()) / 1000.0,
                    shape.bitsPerSecond / 1e6);
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stops, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
