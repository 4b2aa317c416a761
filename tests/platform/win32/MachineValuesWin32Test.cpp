#include "platform/MachineValues.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using platform::MachineValueKind;

// The key of one test, removed again with everything under it.
class MachineValuesWin32 : public ::testing::Test
{
protected:
    ~MachineValuesWin32() override
    {
        HKEY software = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software) ==
            ERROR_SUCCESS) {
            ::RegDeleteTreeW(software, L"VrennTest");
            ::RegCloseKey(software);
        }
    }

    const std::string key_ = "\\SOFTWARE\\VrennTest\\ExePath";
};

TEST_F(MachineValuesWin32, TextAndIntegerValuesRoundTripInAKeyCreatedOnTheWay)
{
    EXPECT_EQ(platform::ReadMachineValue(key_, "Path12", MachineValueKind::kText), std::string());
    ASSERT_TRUE(platform::WriteMachineValue(key_, "Path12", MachineValueKind::kText, "D:\\游戏\\GameClient12\\"));
    ASSERT_TRUE(platform::WriteMachineValue(key_, "Count", MachineValueKind::kInteger, "-42"));
    EXPECT_EQ(platform::ReadMachineValue(key_, "Path12", MachineValueKind::kText), "D:\\游戏\\GameClient12\\");
    EXPECT_EQ(platform::ReadMachineValue(key_, "Count", MachineValueKind::kInteger), "-42");
    // A value of the other kind reads as empty.
    EXPECT_EQ(platform::ReadMachineValue(key_, "Count", MachineValueKind::kText), std::string());
    EXPECT_EQ(platform::ReadMachineValue(key_, "Path12", MachineValueKind::kInteger), std::string());
    EXPECT_FALSE(platform::WriteMachineValue(key_, "Count", MachineValueKind::kInteger, "12a"));
    EXPECT_FALSE(platform::WriteMachineValue(key_, "Count", MachineValueKind::kInteger, "4294967296"));
}

// What another program reading the registry finds: the key under HKEY_LOCAL_MACHINE without the leading
// backslash, in the 32-bit view that the 32-bit launchers use, a REG_SZ and a REG_DWORD.
TEST_F(MachineValuesWin32, ValuesAreWhatTheRegistryHoldsForOtherPrograms)
{
    ASSERT_TRUE(platform::WriteMachineValue(key_, "Path3", MachineValueKind::kText, "C:\\Games\\"));
    ASSERT_TRUE(platform::WriteMachineValue(key_, "Number", MachineValueKind::kInteger, "7"));
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VrennTest\\ExePath", 0, KEY_READ | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(::RegGetValueW(key, nullptr, L"Path3", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"C:\\Games\\");
    DWORD number = 0;
    size = sizeof(number);
    EXPECT_EQ(::RegGetValueW(key, nullptr, L"Number", RRF_RT_REG_DWORD, nullptr, &number, &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    ::RegCloseKey(key);
}

} // namespace
