#include "platform/DisplayModes.h"

#include <dlfcn.h>

#include <cstdlib>

// X11 through XRandR, loaded at run time: the launcher starts without X (offscreen, Wayland without
// XWayland, a server) and the platform library links no X library. The few Xlib and XRandR types used
// are declared here as the libraries' ABI has them (stable since XRandR 1.3, 2009), so that building
// needs no X headers either.
namespace platform {
namespace {

struct Display;
using XID = unsigned long;
using Window = XID;
using RROutput = XID;
using RRCrtc = XID;
using RRMode = XID;
using XTime = unsigned long;

struct XRRModeInfo
{
    RRMode id;
    unsigned int width;
    unsigned int height;
    unsigned long dotClock;
    unsigned int hSyncStart;
    unsigned int hSyncEnd;
    unsigned int hTotal;
    unsigned int hSkew;
    unsigned int vSyncStart;
    unsigned int vSyncEnd;
    unsigned int vTotal;
    char* name;
    unsigned int nameLength;
    unsigned long modeFlags;
};

struct XRRScreenResources
{
    XTime timestamp;
    XTime configTimestamp;
    int ncrtc;
    RRCrtc* crtcs;
    int noutput;
    RROutput* outputs;
    int nmode;
    XRRModeInfo* modes;
};

struct XRROutputInfo
{
    XTime timestamp;
    RRCrtc crtc;
    char* name;
    int nameLen;
    unsigned long mm_width;
    unsigned long mm_height;
    unsigned short connection;
    unsigned short subpixel_order;
    int ncrtc;
    RRCrtc* crtcs;
    int nclone;
    RROutput* clones;
    int nmode;
    int npreferred;
    RRMode* modes;
};

constexpr unsigned short kRRConnected = 0;
constexpr unsigned long kRRInterlace = 0x10;
constexpr unsigned long kRRDoubleScan = 0x20;

using XErrorHandler = int (*)(Display*, void*);

// A shared library opened for the lifetime of one query.
class Library
{
public:
    // Kept loaded after the query: Xlib and its extensions are not made to be unloaded.
    explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~Library()
    {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }

    // False when the symbol is missing (`function` is then null).
    template <typename Function>
    bool Load(Function& function, const char* symbol) const
    {
        function = reinterpret_cast<Function>(dlsym(handle_, symbol));
        return function != nullptr;
    }

private:
    void* handle_;
};

struct XFunctions
{
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Window (*DefaultRootWindow)(Display*) = nullptr;
    int (*Sync)(Display*, int) = nullptr;
    XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
    int (*QueryExtension)(Display*, int*, int*) = nullptr;
    int (*QueryVersion)(Display*, int*, int*) = nullptr;
    XRRScreenResources* (*GetScreenResources)(Display*, Window) = nullptr;
    XRRScreenResources* (*GetScreenResourcesCurrent)(Display*, Window) = nullptr;
    void (*FreeScreenResources)(XRRScreenResources*) = nullptr;
    XRROutputInfo* (*GetOutputInfo)(Display*, XRRScreenResources*, RROutput) = nullptr;
    void (*FreeOutputInfo)(XRROutputInfo*) = nullptr;
    RROutput (*GetOutputPrimary)(Display*, Window) = nullptr;
};

bool LoadFunctions(const Library& x11, const Library& xrandr, XFunctions& f)
{
    // The 1.3 calls (current resources without probing, primary output) are optional.
    xrandr.Load(f.GetScreenResourcesCurrent, "XRRGetScreenResourcesCurrent");
    xrandr.Load(f.GetOutputPrimary, "XRRGetOutputPrimary");
    return x11.Load(f.OpenDisplay, "XOpenDisplay") && x11.Load(f.CloseDisplay, "XCloseDisplay") &&
           x11.Load(f.DefaultRootWindow, "XDefaultRootWindow") && x11.Load(f.Sync, "XSync") &&
           x11.Load(f.SetErrorHandler, "XSetErrorHandler") && xrandr.Load(f.QueryExtension, "XRRQueryExtension") &&
           xrandr.Load(f.QueryVersion, "XRRQueryVersion") &&
           xrandr.Load(f.GetScreenResources, "XRRGetScreenResources") &&
           xrandr.Load(f.FreeScreenResources, "XRRFreeScreenResources") &&
           xrandr.Load(f.GetOutputInfo, "XRRGetOutputInfo") && xrandr.Load(f.FreeOutputInfo, "XRRFreeOutputInfo");
}

// Xlib's own handler ends the process on any protocol error (an output unplugged between two calls
// gives one); while we ask, errors only make the answers empty.
int IgnoreXError(Display*, void*)
{
    return 0;
}

// The refresh rate as xrandr computes it.
double RefreshRate(const XRRModeInfo& mode)
{
    double vTotal = mode.vTotal;
    if ((mode.modeFlags & kRRDoubleScan) != 0) {
        vTotal *= 2;
    }
    if ((mode.modeFlags & kRRInterlace) != 0) {
        vTotal /= 2;
    }
    if (mode.hTotal == 0 || vTotal == 0) {
        return 0;
    }
    return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * vTotal);
}

bool Fail(std::string* reason, const char* text)
{
    if (reason != nullptr) {
        *reason = text;
    }
    return false;
}

// The modes of the primary output, else of the first connected output that has modes.
bool OutputModes(const XFunctions& f, Display* display, std::vector<DisplayMode>& modes, std::string* reason)
{
    const Window root = f.DefaultRootWindow(display);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!f.QueryExtension(display, &eventBase, &errorBase) || !f.QueryVersion(display, &major, &minor)) {
        return Fail(reason, "the X server has no RandR extension");
    }
    if (major < 1 || (major == 1 && minor < 2)) {
        return Fail(reason, "the X server's RandR is older than 1.2");
    }
    const bool current = (major > 1 || minor >= 3) && f.GetScreenResourcesCurrent != nullptr;
    XRRScreenResources* resources =
        current ? f.GetScreenResourcesCurrent(display, root) : f.GetScreenResources(display, root);
    if (resources == nullptr) {
        return Fail(reason, "RandR gives no screen resources");
    }
    std::vector<RROutput> candidates;
    const RROutput primary =
        (major > 1 || minor >= 3) && f.GetOutputPrimary != nullptr ? f.GetOutputPrimary(display, root) : 0;
    if (primary != 0) {
        candidates.push_back(primary);
    }
    candidates.insert(candidates.end(), resources->outputs, resources->outputs + resources->noutput);
    bool found = false;
    for (RROutput output : candidates) {
        XRROutputInfo* info = f.GetOutputInfo(display, resources, output);
        if (info == nullptr) {
            continue;
        }
        if (info->connection == kRRConnected && info->nmode > 0) {
            for (int i = 0; i < info->nmode; ++i) {
                for (int m = 0; m < resources->nmode; ++m) {
                    const XRRModeInfo& mode = resources->modes[m];
                    if (mode.id == info->modes[i]) {
                        modes.push_back(
                            {static_cast<int>(mode.width), static_cast<int>(mode.height), RefreshRate(mode), 0});
                        break;
                    }
                }
            }
            found = !modes.empty();
        }
        f.FreeOutputInfo(info);
        if (found) {
            break;
        }
    }
    f.FreeScreenResources(resources);
    return found || Fail(reason, "no connected output with display modes");
}

} // namespace

std::optional<std::vector<DisplayMode>> ListDisplayModes(std::string* reason)
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        Fail(reason, "no X display (DISPLAY is not set)");
        return std::nullopt;
    }
    const Library x11("libX11.so.6");
    const Library xrandr("libXrandr.so.2");
    XFunctions f;
    if (!x11 || !xrandr) {
        Fail(reason, "libX11 or libXrandr cannot be loaded");
        return std::nullopt;
    }
    if (!LoadFunctions(x11, xrandr, f)) {
        Fail(reason, "libX11 or libXrandr lacks a function");
        return std::nullopt;
    }
    Display* display = f.OpenDisplay(nullptr);
    if (display == nullptr) {
        Fail(reason, "the X display cannot be opened");
        return std::nullopt;
    }
    const XErrorHandler previous = f.SetErrorHandler(IgnoreXError);
    std::vector<DisplayMode> modes;
    const bool listed = OutputModes(f, display, modes, reason);
    // Errors of our requests arrive before the handler goes back.
    f.Sync(display, 0);
    f.SetErrorHandler(previous);
    f.CloseDisplay(display);
    if (!listed) {
        return std::nullopt;
    }
    return SortedUniqueModes(std::move(modes));
}

} // namespace platform
