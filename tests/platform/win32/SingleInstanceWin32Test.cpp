#include "common/WaitUntil.h"
#include "platform/SingleInstance.h"
#include "platform/win32/PeerProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using State = platform::InstanceLock::State;

int VisibleSplashWindows()
{
    int visible = 0;
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, L"TSplashForm_Login_VrennZ4", nullptr)) != nullptr) {
        visible += ::IsWindowVisible(window) ? 1 : 0;
    }
    return visible;
}

TEST(SingleInstanceWin32, AnotherProcessSeesTheMutexUntilItsHolderIsKilled)
{
    {
        platform::InstanceLock first("_Vrenn_LOGIN_W");
        ASSERT_EQ(first.GetState(), State::Acquired);
        EXPECT_EQ(RunPeer(L"lock _Vrenn_LOGIN_W"), static_cast<int>(State::HeldElsewhere));
        EXPECT_EQ(RunPeer(L"lock _Vrenn_LOGIN_X"), static_cast<int>(State::Acquired));
    }
    // Killed, not ended: the system still closes the holder's handle, and with it the mutex.
    PeerProcess holder(L"hold _Vrenn_LOGIN_W");
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(WaitUntil([] { return platform::InstanceLock("_Vrenn_LOGIN_W").GetState() == State::HeldElsewhere; }));
    holder.Kill();
    EXPECT_EQ(platform::InstanceLock("_Vrenn_LOGIN_W").GetState(), State::Acquired);
}

TEST(SingleInstanceWin32, AMutexNameTheSystemRefusesIsAFailureWithTheReason)
{
    // A backslash names a namespace, and there is no namespace "_Vrenn_LOGIN_a".
    platform::InstanceLock lock("_Vrenn_LOGIN_a\\b");
    EXPECT_EQ(lock.GetState(), State::Failed);
    EXPECT_NE(lock.Error().find("_Vrenn_LOGIN_a\\b"), std::string::npos) << lock.Error();
}

// Two listeners stand for two launchers with different titles; the peer is the second launcher of one.
TEST(SingleInstanceWin32, EverySplashWindowIsRaisedByAnotherProcessAndHidesAgain)
{
    std::atomic<int> raisedA{0};
    std::atomic<int> raisedB{0};
    platform::RaiseListener a([&] { ++raisedA; });
    platform::RaiseListener b([&] { ++raisedB; });
    EXPECT_NE(a.Address(), b.Address());
    EXPECT_EQ(a.Address().rfind("TSplashForm_Login_VrennZ4", 0), 0u) << a.Address();

    EXPECT_EQ(RunPeer(L"raise"), 2);
    EXPECT_TRUE(WaitUntil([&] { return raisedA == 1 && raisedB == 1; }));
    // Our own windows are not ours to raise: a launcher never raises itself.
    EXPECT_EQ(platform::RaiseRunningLaunchers(), 0);

    // The windows stand in for the splash window and must not stay on the screen once raised.
    EXPECT_TRUE(WaitUntil([] { return VisibleSplashWindows() == 0; }));
}

TEST(SingleInstanceWin32, AListenerGoneLeavesNothingToRaise)
{
    {
        platform::RaiseListener listener([] {});
    }
    EXPECT_EQ(RunPeer(L"raise"), 0);
}

} // namespace
