#include "common/TestPaths.h"
#include "common/WaitUntil.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every test gets its own runtime folder, so that running launchers of the machine are never touched.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            oldRuntime_ = old;
            hadRuntime_ = true;
        }
        ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Runs `work` in a child process (another launcher as far as the sockets can tell) and returns its exit
    // code. The child must not start threads: this process may have some.
    template <typename Work>
    static int InChild(Work work)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(work());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> SocketFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(runtime_.Path())) {
            if (entry.path().filename().string().starts_with("TSplashForm_Login_VrennZ4.")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    testpaths::TempDir runtime_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(SingleInstanceTest, AnotherProcessSeesTheLock)
{
    platform::InstanceLock first("_Vrenn_LOGIN_A");
    ASSERT_EQ(first.GetState(), platform::InstanceLock::State::Acquired);
    EXPECT_EQ(InChild([] {
                  platform::InstanceLock lock("_Vrenn_LOGIN_A");
                  return static_cast<int>(lock.GetState());
              }),
              static_cast<int>(platform::InstanceLock::State::HeldElsewhere));
}

TEST_F(SingleInstanceTest, ALockHeldByAKilledProcessIsFree)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        platform::InstanceLock lock("_Vrenn_LOGIN_A");
        const char state = static_cast<char>(lock.GetState());
        [[maybe_unused]] auto written = ::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = -1;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, static_cast<char>(platform::InstanceLock::State::Acquired));
    EXPECT_EQ(platform::InstanceLock("_Vrenn_LOGIN_A").GetState(), platform::InstanceLock::State::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(platform::InstanceLock("_Vrenn_LOGIN_A").GetState(), platform::InstanceLock::State::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceTest, EveryListeningLauncherIsRaisedByAnotherProcess)
{
    // Two listeners stand for two launchers with different titles; only one may carry our process id, so
    // the second lives in a child, forked before this process starts any thread.
    int control[2];
    ASSERT_EQ(::pipe(control), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        std::atomic<int> raised{0};
        {
            platform::RaiseListener childListener([&] { ++raised; });
            const char up = 1;
            [[maybe_unused]] auto written = ::write(control[1], &up, 1);
            WaitUntil([&] { return raised > 0; });
        }
        ::_exit(raised == 1 ? 0 : 1);
    }
    char up = 0;
    ASSERT_EQ(::read(control[0], &up, 1), 1);

    std::atomic<int> raised{0};
    platform::RaiseListener listener([&] { ++raised; });
    EXPECT_TRUE(fs::exists(listener.Address()));
    EXPECT_EQ(fs::path(listener.Address()).filename(),
              "TSplashForm_Login_VrennZ4." + std::to_string(::getpid()) + ".sock");

    EXPECT_EQ(InChild([] { return platform::RaiseRunningLaunchers(); }), 2);
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }));
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's listener went away with its socket file.
    EXPECT_EQ(SocketFiles().size(), 1u);
    ::close(control[0]);
    ::close(control[1]);
}

TEST_F(SingleInstanceTest, SocketsOfDeadLaunchersAreRemoved)
{
    // A socket file bound by a process that died without cleaning up.
    const pid_t dead = ::fork();
    if (dead == 0) {
        ::_exit(0);
    }
    ::waitpid(dead, nullptr, 0);
    const std::string stale =
        (runtime_.Path() / ("TSplashForm_Login_VrennZ4." + std::to_string(dead) + ".sock")).string();
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // A file that only looks like one of ours is left alone.
    const std::string notASocket = (runtime_.Path() / "TSplashForm_Login_VrennZ4.1.sock").string();
    {
        std::ofstream(notASocket) << "x";
    }

    ASSERT_TRUE(fs::exists(stale));
    EXPECT_EQ(platform::RaiseRunningLaunchers(), 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(notASocket));

    // A new listener sweeps them as well.
    ASSERT_EQ(::bind(fd = ::socket(AF_UNIX, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&address), sizeof(address)),
              0);
    ::close(fd);
    platform::RaiseListener listener([] {});
    EXPECT_FALSE(fs::exists(stale));
}

// A local endpoint is an endpoint: a process of another user that reaches the socket must not raise us.
TEST_F(SingleInstanceTest, RaiseRequestsOfOtherUsersAreRefused)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    std::atomic<int> raised{0};
    platform::RaiseListener listener([&] { ++raised; });
    // Open the way on purpose, as a careless folder set-up would.
    ::chmod(runtime_.Path().c_str(), 0711);
    ::chmod(listener.Address().c_str(), 0777);
    const std::string address = listener.Address();
    const int answer = InChild([&] {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            return 3;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un peer{};
        peer.sun_family = AF_UNIX;
        std::snprintf(peer.sun_path, sizeof(peer.sun_path), "%s", address.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
            return 4;
        }
        [[maybe_unused]] auto sent = ::send(fd, "RAISE\n", 6, MSG_NOSIGNAL);
        char reply[8] = {};
        const ssize_t got = ::recv(fd, reply, sizeof(reply), 0);
        return got > 0 ? 1 : 0;
    });
    EXPECT_EQ(answer, 0) << "the foreign request was answered or could not be made";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(raised, 0);
    ::chmod(runtime_.Path().c_str(), 0700);
    // Our own user is still served.
    EXPECT_EQ(InChild([] { return platform::RaiseRunningLaunchers(); }), 1);
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }));
}

} // namespace
