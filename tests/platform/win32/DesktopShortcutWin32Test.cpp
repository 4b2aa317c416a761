#include "common/TestPaths.h"
#include "platform/DesktopShortcut.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct LinkFields
{
    std::wstring target;
    std::wstring folder;
    std::wstring description;
    std::wstring icon;
    // Starts at -1 so that an index that was never read differs from the 0 the test expects.
    int iconIndex = -1;
};

// The shortcut read back through the shell, as the desktop would.
LinkFields ReadLink(const fs::path& path)
{
    LinkFields fields;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // Needs COM initialised on the calling thread, which the test does around the call. On failure
    // the texts stay empty.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        return fields;
    }
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t text[MAX_PATH] = {};
        link->GetPath(text, MAX_PATH, nullptr, 0);
        fields.target = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.folder = text;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
        link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
        fields.icon = text;
    }
    // Still null when the link did not give out its file interface; the link itself has its own
    // reference to release.
    if (file != nullptr) {
        file->Release();
    }
    link->Release();
    return fields;
}

TEST(DesktopShortcutWin32, AShellLinkToTheTargetIsMadeOnceAndThenLeftAlone)
{
    const std::string desktop = platform::DesktopFolder();
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back(), '\\');
    const std::string target = platform::ExecutablePath();
    const fs::path link = testpaths::FromUtf8(desktop) / L"演示 a_b.lnk";
    fs::remove(link);

    EXPECT_EQ(platform::CreateDesktopShortcut(target, "奥德拉 演示服", "演示 a/b"), platform::ShortcutResult::kCreated);
    ASSERT_TRUE(fs::exists(link));
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const LinkFields fields = ReadLink(link);
    ::CoUninitialize();
    const fs::path targetPath = testpaths::FromUtf8(target);
    EXPECT_TRUE(fs::equivalent(fields.target, targetPath)) << testpaths::Utf8(fields.target);
    EXPECT_TRUE(fs::equivalent(fields.folder, targetPath.parent_path())) << testpaths::Utf8(fields.folder);
    // The desktop shows the link's file name; the shown name is its description.
    EXPECT_EQ(fields.description, L"奥德拉 演示服");
    EXPECT_TRUE(fs::equivalent(fields.icon, targetPath)) << testpaths::Utf8(fields.icon);
    EXPECT_EQ(fields.iconIndex, 0);

    // An existing shortcut of that title stays as it is, wherever it points.
    const auto written = fs::last_write_time(link);
    EXPECT_EQ(platform::CreateDesktopShortcut("C:\\elsewhere\\Other.exe", "其他", "演示 a/b"),
              platform::ShortcutResult::kAlreadyPresent);
    EXPECT_EQ(fs::last_write_time(link), written);
    fs::remove(link);
}

} // namespace
