/*
 * Checks a browser control whose page is drawn by a separate process, judging by what can be
 * observed from outside: pixels on the X screen, entries in /proc and the reported load result.
 * Two tests drive TuWebBrowser through the Window fixture: they write coloured HTML files,
 * navigate, and wait for the load signal before looking further. The other two create
 * TWebPageProcess directly, so that they can choose the program it runs. Screen and process states
 * change asynchronously, so they are polled with a time limit.
 */
#include "ui/WebPageProcess.h"

#include "common/TestPaths.h"
#include "ui/TuWebBrowser.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>

namespace {

using testpaths::TempDir;

// A notice page of one colour, so that what reaches the screen can be told from the window behind it.
std::filesystem::path WritePage(const TempDir& dir, const char* name, const char* title, const char* colour)
{
    const auto file = dir.Path() / name;
    // The temporary stream closes at the end of this statement, so the page is complete on disk
    // before a test navigates to it.
    std::ofstream(file) << "<html><head><title>" << title
                        << "</title></head><body style=\"margin:0;background:" << colour << "\">notice</body></html>";
    return file;
}

QUrl FileUrl(const std::filesystem::path& file)
{
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// The colour on the screen at the middle of a widget, read back from the X server (the embedded page's
// window included, which no grab of our own widgets would show).
QColor ScreenColourAt(QWidget& widget)
{
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1);
    return shot.toImage().pixelColor(0, 0);
}

// The process and every process below it, read from /proc.
std::vector<pid_t> ProcessTree(pid_t root)
{
    std::vector<pid_t> tree{root};
    // The vector is also the work queue. Children are appended while the loop runs, so it goes by
    // index, which stays good when push_back moves the storage. If 100 has the children 101 and
    // 102, the tree grows from {100} to {100, 101, 102}, and then those two are looked up in turn.
    for (std::size_t next = 0; next < tree.size(); ++next) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tree[next]));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray& child : children.readAll().split(' ')) {
                // An empty piece, such as the one after a trailing space, converts to 0 and is
                // dropped here.
                if (const int pid = child.trimmed().toInt(); pid > 0) {
                    tree.push_back(pid);
                }
            }
        }
    }
    return tree;
}

bool AllEnded(const std::vector<pid_t>& processes)
{
    return std::all_of(processes.begin(), processes.end(), [](pid_t pid) {
        // A child of ours that ended but is not reaped yet counts as ended.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // In this file the state letter follows the closing bracket of the command name, and Z
        // marks an ended process that still has an entry.
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    });
}

// The window is blue, a colour neither test page uses, so a pixel read before the page is drawn
// cannot pass for the page. top owns browser through Qt's parent link and deletes it.
struct Window
{
    Window()
    {
        top.resize(400, 300);
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        browser = new TuWebBrowser(&top);
        layout->addWidget(browser);
        top.setStyleSheet(QStringLiteral("background: rgb(0, 0, 255)"));
        top.show();
    }

    TWebPageProcess* Page() const { return browser->findChild<TWebPageProcess*>(); }

    // Runs the event loop until LoadFinished arrives, for at most 60 seconds. It connects after
    // the load was asked for, so it depends on the signal coming from the event loop and not from
    // inside Navigate() or show(); an earlier one would be missed. False means either a failed
    // load or no signal in time.
    bool WaitForLoad()
    {
        std::optional<bool> finished;
        const QMetaObject::Connection connection =
            QObject::connect(browser, &TuWebBrowser::LoadFinished, [&finished](bool ok) { finished = ok; });
        const bool came = QTest::qWaitFor([&] { return finished.has_value(); }, 60000);
        // The handler writes to a local variable, so it must be gone before this function returns;
        // a later load would otherwise write to a dead stack slot.
        QObject::disconnect(connection);
        return came && *finished;
    }

    QWidget top;
    TuWebBrowser* browser;
};

TEST(WebPageProcess, PageIsDrawnByTheProgramInsideTheWindow)
{
    TempDir dir;
    const auto file = WritePage(dir, "notice.html", "notice", "rgb(0, 255, 0)");
    Window window;
    window.browser->Navigate(QString::fromStdString(file.string()));
    ASSERT_TRUE(window.WaitForLoad());
    TWebPageProcess* page = window.Page();
    ASSERT_NE(page, nullptr) << "on X11 the page is drawn by the page program";
    EXPECT_GT(page->ProcessId(), 0);
    EXPECT_EQ(window.browser->Title(), QStringLiteral("notice"));
    EXPECT_EQ(window.browser->Url(), FileUrl(file));
    // The page's own colour reaches the screen where the control sits, not the window's blue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenColourAt(*window.browser) == QColor(0, 255, 0); }, 20000))
        << qPrintable(ScreenColourAt(*window.browser).name());
    // The page follows the control's size.
    window.top.resize(600, 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenColourAt(*window.browser) == QColor(0, 255, 0); }, 20000));
}

TEST(WebPageProcess, HiddenWindowEndsTheEngineAndShownAgainBringsThePageBack)
{
    TempDir dir;
    const auto first = WritePage(dir, "first.html", "first", "rgb(0, 255, 0)");
    const auto second = WritePage(dir, "second.html", "second", "rgb(255, 0, 0)");
    Window window;
    window.browser->Navigate(QString::fromStdString(first.string()));
    ASSERT_TRUE(window.WaitForLoad());
    // Two pages are loaded so that the one brought back later can be told apart: it must be the
    // last, red, and not the first, green.
    window.browser->Navigate(QString::fromStdString(second.string()));
    ASSERT_TRUE(window.WaitForLoad());
    ASSERT_NE(window.Page(), nullptr);
    // Taken while the engine runs, because once the program has ended its children can no longer
    // be found by walking down from it.
    const std::vector<pid_t> engine = ProcessTree(static_cast<pid_t>(window.Page()->ProcessId()));
    // The program and the engine's own processes (zygotes, renderer).
    EXPECT_GE(engine.size(), 2u);

    window.top.hide();
    EXPECT_FALSE(window.browser->HasView());
    EXPECT_TRUE(QTest::qWaitFor([&] { return AllEnded(engine); }, 20000)) << "engine processes left running";
    EXPECT_EQ(window.browser->Url(), FileUrl(second));

    window.top.show();
    ASSERT_TRUE(window.WaitForLoad());
    EXPECT_TRUE(window.browser->HasView());
    EXPECT_EQ(window.browser->Title(), QStringLiteral("second"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenColourAt(*window.browser) == QColor(255, 0, 0); }, 20000));
}

TEST(WebPageProcess, ProgramThatCannotShowThePageLeavesTheFailureText)
{
    TempDir dir;
    const auto crasher = dir.Path() / "crasher.sh";
    // $$ is the shell's own process id, so the script dies of a signal, unlike /bin/true, which
    // returns normally.
    std::ofstream(crasher) << "#!/bin/sh\nkill -SEGV $$\n";
    std::filesystem::permissions(crasher, std::filesystem::perms::owner_all);
    struct Case
    {
        const char* what;
        QString program;
    };
    const Case cases[] = {
        {"missing program", QString::fromStdString((dir.Path() / "absent").string())},
        {"program ends at once", QStringLiteral("/bin/true")},
        {"program crashes", QString::fromStdString(crasher.string())},
    };
    for (const Case& c : cases) {
        QWidget top;
        top.resize(300, 200);
        auto* page = new TWebPageProcess(c.program, &top);
        page->resize(300, 200);
        std::optional<bool> finished;
        QObject::connect(page, &TWebPageProcess::loadFinished, [&finished](bool ok) { finished = ok; });
        top.show();
        page->Load(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000)) << c.what;
        EXPECT_FALSE(*finished) << c.what;
        EXPECT_TRUE(page->Failed()) << c.what;
        // What the control shows in place of the page.
        QImage drawn(page->size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        page->render(&drawn);
        bool inked = false;
        for (int y = 0; y < drawn.height() && !inked; ++y) {
            for (int x = 0; x < drawn.width() && !inked; ++x) {
                inked = drawn.pixelColor(x, y) != QColor(Qt::white);
            }
        }
        EXPECT_TRUE(inked) << c.what << ": the failure text is not drawn";
    }
}

TEST(WebPageProcess, RefusedNavigationsOfThePageReachTheControl)
{
    QWidget top;
    top.resize(300, 200);
    auto* page = new TWebPageProcess(QStringLiteral(LAUNCHER_WEBPAGE_BUILD_PATH), &top);
    page->resize(300, 200);
    QStringList refused;
    page->SetRefusalHandler([&](const QUrl& url) { refused.append(url.scheme()); });
    std::optional<bool> finished;
    QObject::connect(page, &TWebPageProcess::loadFinished, [&finished](bool ok) { finished = ok; });
    top.show();
    // The control refuses such addresses before they reach the program; the program's page refuses them too.
    page->Load(QUrl(QStringLiteral("data:text/html,hi")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 60000));
    EXPECT_FALSE(*finished);
    // Comparing the whole list also checks that the handler ran exactly once.
    EXPECT_EQ(refused, QStringList{QStringLiteral("data")});
    // A refused address ends the load with false but does not count as a failure of the program,
    // unlike the cases in the test above.
    EXPECT_FALSE(page->Failed());
}

} // namespace
