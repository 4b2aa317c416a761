// The game client of the page benchmark: it stays running for two minutes, whatever it is started with, so
// that a launcher in micro-client mode stays hidden beside it while it is measured.
#include <chrono>
#include <thread>

int main()
{
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
}
