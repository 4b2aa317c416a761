#include "common/TestPaths.h"
#include "platform/Firewall.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <netfw.h>
#include <objbase.h>
#include <oleauto.h>

#include <optional>

namespace {

template <typename Interface>
void Release(Interface* object)
{
    if (object != nullptr) {
        object->Release();
    }
}

// The name under which the firewall lets the program through; nothing when the system cannot tell (no
// firewall objects, or objects that cannot list their rules).
std::optional<std::wstring> RuleNameOf(const std::wstring& program)
{
    CLSID manager{};
    if (FAILED(::CLSIDFromProgID(L"HNetCfg.FwMgr", &manager))) {
        return std::nullopt;
    }
    INetFwMgr* firewall = nullptr;
    INetFwPolicy* policy = nullptr;
    INetFwProfile* profile = nullptr;
    INetFwAuthorizedApplications* applications = nullptr;
    INetFwAuthorizedApplication* application = nullptr;
    BSTR path = ::SysAllocString(program.c_str());
    BSTR name = nullptr;
    std::optional<std::wstring> result;
    if (SUCCEEDED(::CoCreateInstance(manager, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwMgr),
                                     reinterpret_cast<void**>(&firewall))) &&
        SUCCEEDED(firewall->get_LocalPolicy(&policy)) && SUCCEEDED(policy->get_CurrentProfile(&profile)) &&
        SUCCEEDED(profile->get_AuthorizedApplications(&applications)) &&
        SUCCEEDED(applications->Item(path, &application)) && SUCCEEDED(application->get_Name(&name))) {
        result = std::wstring(name, ::SysStringLen(name));
    }
    ::SysFreeString(name);
    ::SysFreeString(path);
    Release(application);
    Release(applications);
    Release(profile);
    Release(policy);
    Release(firewall);
    return result;
}

// Called twice, the second call replaces the first. Wine has no firewall: its objects take the calls but
// list no rules, and then all this test can check is that the calls end quietly.
TEST(FirewallWin32, TheRuleIsInPlaceOrTheFailureSwallowed)
{
    const std::string program = platform::ExecutablePath();
    EXPECT_NO_THROW(platform::AuthorizeInFirewall("VrennLogin-old", program));
    EXPECT_NO_THROW(platform::AuthorizeInFirewall("VrennLogin", program));

    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::optional<std::wstring> rule = RuleNameOf(testpaths::FromUtf8(program).wstring());
    ::CoUninitialize();
    if (!rule) {
        GTEST_SKIP() << "the system's firewall objects list no rules (Wine): the calls failed quietly";
    }
    EXPECT_EQ(*rule, L"VrennLogin");
}

} // namespace
