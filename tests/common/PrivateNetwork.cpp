#include "common/PrivateNetwork.h"

#include "common/RunProgram.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

constexpr char kMarker[] = "LAUNCHER_PRIVATE_NETWORK";
// The child may start the whole launcher with its browser engine, slow under the sanitizers on a busy
// machine; the limit stays under ctest's own (180 s), so that a child that hangs still shows its output.
constexpr std::chrono::seconds kChildLimit{170};

} // namespace

bool InPrivateNetwork()
{
    return qEnvironmentVariableIsSet(kMarker);
}

void RunCurrentTestInPrivateNetwork()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));

    // A new network namespace starts with loopback down.
    const ProgramRun child = RunProgram("unshare",
                                        {"--net", "sh", "-c", "ip link set lo up && exec \"$0\" \"$1\"",
                                         QCoreApplication::applicationFilePath().toStdString(), filter.toStdString()},
                                        {.environment = {{kMarker, "1"}}, .timeout = kChildLimit});
    if (!child.started) {
        GTEST_SKIP() << "unshare is not available: " << child.err;
    }
    if (child.timedOut) {
        FAIL() << "the test did not end in its private network";
    }
    const std::string output = child.out + child.err;
    if (output.find("unshare failed") != std::string::npos ||
        output.find("Operation not permitted") != std::string::npos) {
        GTEST_SKIP() << "no network namespace can be made here: " << output;
    }
    EXPECT_EQ(child.exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}
