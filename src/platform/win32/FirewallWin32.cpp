/*
 * Enters a program in the Windows Firewall's list of authorized applications through COM.
 * AuthorizeInFirewall sets up COM for the thread; Authorize fills in an application entry, then
 * goes from the manager through policy and profile to the list that takes it. One HRESULT runs
 * through the chain, so the first failure skips the remaining steps and is the code that gets
 * logged. The caller is not told of it.
 */
#include "platform/DebugLog.h"
#include "platform/Firewall.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/WideText.h"

#include <windows.h>
// After windows.h, whose types they use.
#include <netfw.h>
#include <oleauto.h>

namespace platform {
namespace {

using win32::ComPointer;

// A BSTR for the life of the object.
class BString
{
public:
    explicit BString(const std::string& text) : text_(::SysAllocString(win32::Widen(text).c_str())) {}
    ~BString() { ::SysFreeString(text_); }
    // A copy would free the same string a second time.
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR Get() const { return text_; }

private:
    BSTR text_;
};

// The class is looked up by its registered name at run time; if that fails, nothing is created and
// the lookup's error is returned.
HRESULT CreateByProgId(const wchar_t* progId, REFIID interfaceId, void** object)
{
    CLSID classId;
    const HRESULT result = ::CLSIDFromProgID(progId, &classId);
    return FAILED(result) ? result : ::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId, object);
}

HRESULT Authorize(const std::string& ruleName, const std::string& programPath)
{
    // The interfaces and strings are locals of this function, so they are released before the
    // caller's ComApartment leaves COM.
    ComPointer<INetFwMgr> manager;
    ComPointer<INetFwAuthorizedApplication> application;
    HRESULT result = CreateByProgId(L"HNetCfg.FwMgr", __uuidof(INetFwMgr), manager.OutVoid());
    if (SUCCEEDED(result)) {
        result = CreateByProgId(L"HNetCfg.FwAuthorizedApplication", __uuidof(INetFwAuthorizedApplication),
                                application.OutVoid());
    }
    const BString path(programPath);
    const BString name(ruleName);
    if (SUCCEEDED(result)) {
        result = application->put_ProcessImageFileName(path.Get());
    }
    if (SUCCEEDED(result)) {
        result = application->put_Name(name.Get());
    }
    if (SUCCEEDED(result)) {
        // Not limited to the local subnet: traffic from any address is covered, and the next step
        // does the same for IP versions.
        result = application->put_Scope(NET_FW_SCOPE_ALL);
    }
    if (SUCCEEDED(result)) {
        result = application->put_IpVersion(NET_FW_IP_VERSION_ANY);
    }
    if (SUCCEEDED(result)) {
        result = application->put_Enabled(VARIANT_TRUE);
    }
    ComPointer<INetFwPolicy> policy;
    ComPointer<INetFwProfile> profile;
    ComPointer<INetFwAuthorizedApplications> applications;
    if (SUCCEEDED(result)) {
        result = manager->get_LocalPolicy(policy.Out());
    }
    if (SUCCEEDED(result)) {
        // Only the profile in force at this moment gets the entry.
        result = policy->get_CurrentProfile(profile.Out());
    }
    if (SUCCEEDED(result)) {
        result = profile->get_AuthorizedApplications(applications.Out());
    }
    if (SUCCEEDED(result)) {
        // Replaced, not doubled: an entry for the same program goes first (there may be none).
        applications->Remove(path.Get());
        result = applications->Add(application.Get());
    }
    return result;
}

} // namespace

void AuthorizeInFirewall(const std::string& ruleName, const std::string& programPath)
{
    const win32::ComApartment com;
    // Without usable COM, Authorize is not called and E_FAIL takes the same path to the log.
    const HRESULT result = com.Usable() ? Authorize(ruleName, programPath) : E_FAIL;
    // The launcher works without the rule; the reason only goes to the log.
    if (FAILED(result)) {
        DebugLog("防火墙规则未能添加 " + win32::ErrorText(static_cast<unsigned long>(result)));
    }
}

} // namespace platform
