#include "platform/Firewall.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <netfw.h>
#include <objbase.h>

namespace {

// Wine has no firewall: its "HNetCfg.FwMgr" objects accept some calls and fail others. Whatever the
// system does, the call ends quietly, twice in a row (the second replacing the first).
TEST(FirewallWin32, TheRuleIsAddedOrTheFailureSwallowed)
{
    const std::string program = platform::ExecutablePath();
    EXPECT_NO_THROW(platform::AuthorizeInFirewall("VrennLogin", program));
    EXPECT_NO_THROW(platform::AuthorizeInFirewall("VrennLogin", program));
    // COM is left as it was found on this thread.
    const HRESULT again = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(again, S_OK);
    ::CoUninitialize();
}

} // namespace
