/*
 * Checks how SafeFileName turns any name into a file name and how InstanceLock lets one holder at
 * a time have a name. The file name tests compare exact encodings for short names, and only
 * properties such as length and distinctness for long ones. The lock tests hold several locks
 * within one process, so a second lock object must be refused even by its own process.
 */
#include "platform/SingleInstance.h"

#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Lock files, where the system has them, go to a runtime folder of the test's own.
class InstanceLockTest : public ::testing::Test
{
protected:
    // Declared before runtimeEnvironment_, which is built from its path; members are also
    // destroyed in reverse, so the folder outlives the variable.
    testpaths::TempDir runtime_;
    ScopedEnvironment runtimeEnvironment_{"XDG_RUNTIME_DIR", testpaths::Utf8(runtime_.Path()).c_str()};
};

TEST(SafeFileName, EncodesWhatAFileNameCannotHoldAndKeepsNamesApart)
{
    // The percent sign is itself encoded, so "a/b" gives a%2Fb while a literal "a%2Fb" gives
    // a%252Fb. The empty name gives a lone "%", which no escape looks like, since an escape has
    // two digits after it. "." and ".." name folders, but "..." is an ordinary name.
    const struct
    {
        std::string name;
        std::string expected;
    } cases[] = {
        {"_Vrenn_LOGIN_演示服", "_Vrenn_LOGIN_演示服"},
        {"a/b", "a%2Fb"},
        {"a%2Fb", "a%252Fb"},
        {"tab\there\n", "tab%09here%0A"},
        {"del\x7F~", "del%7F%7E"},
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SafeFileName(c.name), c.expected) << c.name;
        // insert reports false for an encoding already seen, so two names sharing one fail here.
        EXPECT_TRUE(seen.insert(platform::SafeFileName(c.name)).second) << c.name;
    }
}

TEST(SafeFileName, LongNamesAreCutAndHashedWithinTheFileNameLimit)
{
    // Each slash becomes three characters, so the encoded names pass 900 characters and differ
    // only in the last one. Only a hash of the whole name can tell them apart after the cut.
    const std::string longA = "_Vrenn_LOGIN_" + std::string(300, '/') + "A";
    const std::string longB = "_Vrenn_LOGIN_" + std::string(300, '/') + "B";
    // Here the length comes from UTF-8: 13 bytes of prefix and 100 characters of three bytes make
    // 313.
    const std::string chinese = [] {
        std::string text = "_Vrenn_LOGIN_";
        for (int i = 0; i < 100; ++i) {
            text += "游";
        }
        return text;
    }();
    for (const auto& name : {longA, longB, chinese}) {
        const std::string safe = platform::SafeFileName(name);
        // Leaves room for five more bytes within 255, so the result may have 250 at most.
        EXPECT_LE(safe.size() + 5, 255u);
        EXPECT_EQ(safe.find('/'), std::string::npos);
        // Short names have "~" encoded as %7E, so a bare one marks a cut name and cannot clash
        // with them.
        EXPECT_NE(safe.find('~'), std::string::npos);
        // The cut never splits an escape or a UTF-8 sequence.
        const std::string head = safe.substr(0, safe.find('~'));
        // A "%" in the last or last but one place would be an escape cut short, as in "%" or "%2".
        EXPECT_TRUE(head.size() < 2 || head[head.size() - 1] != '%');
        EXPECT_TRUE(head.size() < 2 || head[head.size() - 2] != '%');
        // A byte with both top bits set starts a UTF-8 sequence, so it may not stand last.
        EXPECT_NE(static_cast<unsigned char>(safe[safe.find('~') - 1]) & 0xC0, 0xC0u);
    }
    EXPECT_NE(platform::SafeFileName(longA), platform::SafeFileName(longB));
    EXPECT_EQ(platform::SafeFileName(chinese).substr(0, 13), "_Vrenn_LOGIN_");
}

TEST_F(InstanceLockTest, TheFirstHolderOfANameWinsUntilItLetsGo)
{
    EXPECT_EQ(platform::InstanceMutexName("演示服"), "_Vrenn_LOGIN_演示服");
    // Held by pointer so that the test can release it midway.
    auto first = std::make_unique<platform::InstanceLock>("_Vrenn_LOGIN_A");
    EXPECT_EQ(first->GetState(), platform::InstanceLock::State::Acquired);
    {
        platform::InstanceLock second("_Vrenn_LOGIN_A");
        EXPECT_EQ(second.GetState(), platform::InstanceLock::State::HeldElsewhere);
        platform::InstanceLock other("_Vrenn_LOGIN_B");
        EXPECT_EQ(other.GetState(), platform::InstanceLock::State::Acquired);
        // "A/B" and "A%2FB" are different titles and must not share a lock.
        platform::InstanceLock slash("_Vrenn_LOGIN_A/B");
        platform::InstanceLock escaped("_Vrenn_LOGIN_A%2FB");
        EXPECT_EQ(slash.GetState(), platform::InstanceLock::State::Acquired);
        EXPECT_EQ(escaped.GetState(), platform::InstanceLock::State::Acquired);
    }
    // Destroying the holder frees the name; the refused second lock, gone by now, must not have
    // disturbed it.
    first.reset();
    platform::InstanceLock again("_Vrenn_LOGIN_A");
    EXPECT_EQ(again.GetState(), platform::InstanceLock::State::Acquired);
}

} // namespace
