#include "platform/SingleInstance.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

// The splash window's class: what a second launcher looks for, ours and older ones alike.
constexpr wchar_t kSplashClass[] = L"TSplashForm_Login_VrennZ4";
// Longest class name read while looking; longer names are not ours.
constexpr int kClassNameLength = 100;
// Posted to the listener's window to answer a raise outside the sender's call.
constexpr UINT kRaised = WM_APP + 1;

bool IsSplashWindow(HWND window)
{
    wchar_t name[kClassNameLength + 1] = {};
    return ::GetClassNameW(window, name, kClassNameLength + 1) > 0 && std::wstring_view(name) == kSplashClass;
}

BOOL CALLBACK RaiseIfSplash(HWND window, LPARAM raisedCount)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId() && IsSplashWindow(window)) {
        // The raised launcher may then bring its own window forward, which the system would refuse to
        // a process in the background.
        ::AllowSetForegroundWindow(process);
        ::ShowWindow(window, SW_SHOWNORMAL);
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(window);
        ++*reinterpret_cast<int*>(raisedCount);
    }
    // Every launcher window is raised, whatever its title: never stop early.
    return TRUE;
}

} // namespace

InstanceLock::InstanceLock(std::string_view mutexName)
{
    // The mutex is never owned: that it exists says that a launcher of this title runs, and the system
    // removes it with the last handle, however the holder ends.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win32::Widen(mutexName).c_str());
    const DWORD error = ::GetLastError();
    if (mutex != nullptr && error != ERROR_ALREADY_EXISTS) {
        handle_ = reinterpret_cast<std::intptr_t>(mutex);
        state_ = State::Acquired;
        return;
    }
    if (mutex != nullptr) {
        ::CloseHandle(mutex);
    }
    // Access denied: the name exists but belongs to a holder with other rights; it still runs.
    if (mutex != nullptr || error == ERROR_ACCESS_DENIED) {
        state_ = State::HeldElsewhere;
        return;
    }
    error_ = "cannot create the mutex " + std::string(mutexName) + ": " + win32::ErrorText(error);
}

InstanceLock::~InstanceLock()
{
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

int RaiseRunningLaunchers()
{
    int raised = 0;
    ::EnumWindows(RaiseIfSplash, reinterpret_cast<LPARAM>(&raised));
    return raised;
}

// A hidden top-level window of the splash window's class, on a thread of its own: what other launchers
// find and raise. Raising shows it; it calls `onRaise` then and hides again. Windows of other logon
// sessions are out of reach, so other users cannot raise it.
class RaiseListener::Impl
{
public:
    explicit Impl(std::function<void()> onRaise) : onRaise_(std::move(onRaise))
    {
        std::promise<std::string> created;
        std::future<std::string> error = created.get_future();
        thread_ = std::thread([this, &created] { Run(created); });
        const std::string failure = error.get();
        if (!failure.empty()) {
            thread_.join();
            throw std::runtime_error(failure);
        }
    }

    ~Impl()
    {
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const std::string& Address() const { return address_; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_SHOWWINDOW:
            if (wParam != FALSE && self != nullptr) {
                ::PostMessageW(window, kRaised, 0, 0);
            }
            break;
        case kRaised:
            ::ShowWindow(window, SW_HIDE);
            self->onRaise_();
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(std::promise<std::string>& created)
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kSplashClass;
        // Registered once per process; a second listener finds it there.
        if (!::RegisterClassW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            created.set_value("cannot register the window class: " + win32::ErrorText(::GetLastError()));
            return;
        }
        // No size and a tool window: even while shown for a moment it covers nothing and has no task button.
        window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kSplashClass, L"Vrenn", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    instance, this);
        if (window_ == nullptr) {
            created.set_value("cannot create the raise window: " + win32::ErrorText(::GetLastError()));
            return;
        }
        char address[64];
        std::snprintf(address, sizeof(address), "window %p", static_cast<void*>(window_));
        address_ = "TSplashForm_Login_VrennZ4 " + std::string(address);
        created.set_value({});
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    std::function<void()> onRaise_;
    std::string address_;
    HWND window_ = nullptr;
    std::thread thread_;
};

RaiseListener::RaiseListener(std::function<void()> onRaise) : impl_(std::make_unique<Impl>(std::move(onRaise))) {}

RaiseListener::~RaiseListener() = default;

const std::string& RaiseListener::Address() const
{
    return impl_->Address();
}

} // namespace platform
