/*
 * Drives the folder choice dialog and the splash window through their real widgets. The folder
 * dialog is answered by its default button or through the file browser it opens; that browser runs
 * modally inside the button's click, so its answer has to be scheduled beforehand. For the splash
 * window the test follows which windows would be raised as they are created, shown and hidden.
 */
#include "ui/SplashWindow.h"

#include "common/TestPaths.h"
#include "ui/SelPathDialog.h"
#include "ui/SettingsDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SelPathDialog, DefaultChoiceIsTheChannelsFolderBesideTheBase)
{
    TFrmSelPath dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("游戏目录选择"));
    // The base already ends in a slash, and the expected path has just one before GameClient7.
    dialog.SetBaseFolder(QStringLiteral("/opt/aldra/"));
    dialog.SetChannel(7);
    dialog.btndefault->click();
    EXPECT_EQ(dialog.GameFolder(), QStringLiteral("/opt/aldra/GameClient7"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SplashWindow, ActivationBringsTheWindowAndThenItsOpenDialogsToTheFront)
{
    TSplashForm_Login_VrennZ4 splash(QStringLiteral("标题"), nullptr);
    EXPECT_TRUE(splash.WindowsToRaise().isEmpty()) << "no window yet";
    splash.CreateMainForm({});
    TMainForm* window = splash.MainForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(splash.WindowsToRaise().isEmpty()) << "nothing is shown yet";

    splash.show();
    TFrmSetting* settings = window->SettingsDialog();
    // Existing is not enough for a place in the list; the dialog has to be visible.
    EXPECT_EQ(splash.WindowsToRaise(), QList<QWidget*>{window}) << "the settings dialog exists but is closed";
    settings->show();
    // The order matters: windows raised in turn end with the last one on top, so the dialog
    // follows its main window. The outer parentheses keep the macro from splitting the list at its
    // comma.
    EXPECT_EQ(splash.WindowsToRaise(), (QList<QWidget*>{window, settings}));
    splash.ApplicationActivated();
    EXPECT_TRUE(settings->isVisible());
    settings->hide();
    window->hide();
    EXPECT_TRUE(splash.WindowsToRaise().isEmpty());
}

// Answers the folder browser that the dialog opens, once it is up.
void AnswerFolderBrowser(std::function<void(QFileDialog&)> answer)
{
    // Lives on the heap without a parent because it has to outlast this function; it deletes
    // itself once it has answered.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // Runs within the event loop of the modal browser. Until that browser is the active modal
        // widget the cast gives null, and the next tick tries again.
        if (auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer is given, since the answer may run an event loop of its
            // own in which another tick would answer twice.
            timer->stop();
            timer->deleteLater();
            answer(*browser);
        }
    });
    timer->start();
}

TEST(SelPathDialog, FolderBrowserPicksAFolderOrLeavesTheChoiceAsItWas)
{
    testpaths::TempDir dir;
    const QString picked = QString::fromStdString((dir.Path() / "游戏").string());
    // The folder has to exist, because the browser accepts only existing directories in this mode.
    ASSERT_TRUE(QDir().mkpath(picked));

    TFrmSelPath dialog;
    dialog.SetBaseFolder(QStringLiteral("/opt/aldra/"));
    dialog.show();

    // Cancelled: no folder, the dialog stays open for another choice.
    QString title;
    // Scheduled before the click, which does not return until the browser is closed.
    AnswerFolderBrowser([&title](QFileDialog& browser) {
        title = browser.windowTitle();
        EXPECT_EQ(browser.fileMode(), QFileDialog::Directory);
        browser.reject();
    });
    dialog.btnselpath->click();
    EXPECT_EQ(title, QStringLiteral("请选择下载客户端的目录"));
    EXPECT_TRUE(dialog.GameFolder().isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    AnswerFolderBrowser([&picked](QFileDialog& browser) {
        // The player types the folder into the browser's name field. Should the browser read anything
        // else, its accept would stop at a message box: refuse instead, and the checks below fail.
        auto* nameField = browser.findChild<QLineEdit*>();
        if (nameField != nullptr) {
            nameField->setText(picked);
        }
        if (browser.selectedFiles() == QStringList{picked}) {
            // QFileDialog's accept is protected, but the one declared by QDialog is public and
            // virtual, so the call through the base still reaches it.
            static_cast<QDialog&>(browser).accept(); // the browser's own accept checks the choice
        } else {
            ADD_FAILURE() << "the browser reads " << browser.selectedFiles().join(u',').toStdString();
            browser.reject();
        }
    });
    dialog.btnselpath->click();
    EXPECT_EQ(dialog.GameFolder(), picked) << "as the browser gives it, without a trailing delimiter";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
