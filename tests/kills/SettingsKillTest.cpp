// Kills during settings saves: the child saves the two settings of KillSettings in turn, over and over,
// through the launcher's own save, into the settings file in its temporary folder.

#include "core/SettingsFile.h"
#include "kills/KillLoop.h"
#include "kills/KillSettings.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("Kill Launcher 登陆器.ini");

// The bytes that a save of the settings writes.
QByteArray SavedBytes(const TClientSettings& settings)
{
    testpaths::TempDir scratch;
    const QString path = QString::fromStdString(testpaths::Utf8(scratch.Path())) + u'/' + kName;
    EXPECT_TRUE(SaveSettingsFile(path, settings));
    return ReadBytes(path);
}

TEST(SettingsKills, TheSettingsFileIsAlwaysOneSaveOrTheOtherAndNothingIsLeftBehind)
{
    KillLoop loop("SettingsKills", 24);
    const QByteArray first = SavedBytes(KillSettings(false));
    const QByteArray second = SavedBytes(KillSettings(true));
    ASSERT_NE(first, second);
    const QString path = loop.Temp() + kName;
    WriteBytes(path, first);
    const QStringList saves{QStringLiteral("settings"), path, QStringLiteral("20")};
    const KillLoop::Run calibration = loop.Complete(saves);
    ASSERT_TRUE(calibration.finished && calibration.exitCode == 0) << calibration.out;
    loop.Calibrate(calibration);

    // A save killed before its rename leaves its temporary file beside the settings file.
    static const QRegularExpression temporary(QStringLiteral("^") + QRegularExpression::escape(kName) +
                                              QStringLiteral("\\.tmp\\d+-\\d+$"));
    int leftBehind = 0;
    for (int i = 0; i < loop.Iterations() && !HasFailure(); ++i) {
        loop.Killed(saves);
        const QString which =
            WhichVersion(path, {{QStringLiteral("first"), first}, {QStringLiteral("second"), second}});
        EXPECT_TRUE(which == QStringLiteral("first") || which == QStringLiteral("second")) << which.toStdString();
        const std::vector<std::string> others = UnexpectedFiles(loop.Temp(), [](const QString& relative) {
            return relative == kName || temporary.match(relative).hasMatch();
        });
        EXPECT_EQ(others, std::vector<std::string>());
        leftBehind += EntriesUnder(loop.Temp()).size() > 1;
        EXPECT_EQ(EntriesUnder(loop.Home()), std::vector<std::string>());
    }
    std::printf("kills that left a temporary file: %d\n", leftBehind);

    // The next save takes away what killed ones left. Settings that did not change are not written at all,
    // so the file first holds the other save: whichever save the last kill let through, this one writes.
    WriteBytes(path, first);
    const KillLoop::Run last = loop.Complete({QStringLiteral("settings"), path, QStringLiteral("1")});
    ASSERT_TRUE(last.finished && last.exitCode == 0) << last.out;
    EXPECT_EQ(ReadBytes(path), second);
    EXPECT_EQ(EntriesUnder(loop.Temp()), std::vector<std::string>{kName.toStdString()});
}

} // namespace
