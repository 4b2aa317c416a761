#include "common/PrivateNetwork.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

constexpr char kMarker[] = "LAUNCHER_PRIVATE_NETWORK";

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

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A new network namespace starts with loopback down.
    child.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("ip link set lo up && exec \"$0\" \"$1\""),
                                            QCoreApplication::applicationFilePath(), filter});
    if (!child.waitForStarted(10000)) {
        GTEST_SKIP() << "unshare is not available: " << child.errorString().toStdString();
    }
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the test did not end in its private network";
    }
    const QString output = QString::fromUtf8(child.readAll());
    if (output.contains(QStringLiteral("unshare failed")) ||
        output.contains(QStringLiteral("Operation not permitted"))) {
        GTEST_SKIP() << "no network namespace can be made here: " << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}
