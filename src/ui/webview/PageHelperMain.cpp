// launcher-webpage: the web page of the launcher's window drawn in a process of its own. The web engine
// cannot be unloaded from a process once it has started, and it holds well over a hundred megabytes with
// its own processes; kept apart, all of it ends with this program while the launcher's window is hidden
// (a game client playing beside it). The launcher embeds the page's window into its own (X11) and speaks
// to this program through its standard input and output, one command or event per line
// (ui/PageHelperProtocol.h).
#include "ui/PageHelperProtocol.h"
#include "ui/webview/WebEngineView.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Emit(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads the launcher's commands as they come; the end of the input is the launcher letting the page go.
class CommandReader : public QObject
{
public:
    CommandReader(TWebEngineView& view) : view_(view), notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &CommandReader::ReadAvailable);
        view_.installEventFilter(this);
    }

protected:
    // The view's native window is made again when the engine's drawing widget joins it (the window must
    // then draw with OpenGL); the new one goes back into the launcher's window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &view_ && event->type() == QEvent::WinIdChange && parent_ != nullptr) {
            QTimer::singleShot(0, this, &CommandReader::Reparent);
        }
        return false;
    }

private:
    void Reparent()
    {
        QWindow* window = view_.windowHandle();
        if (window != nullptr && window->parent() != parent_) {
            window->setParent(parent_);
            view_.move(0, 0);
        }
    }

    void ReadAvailable()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            notifier_.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending_.append(chunk, got);
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            Apply(pagehelper::ParseCommand(pending_.left(end)));
            pending_.remove(0, end + 1);
        }
        // A line longer than any address the launcher sends is not one of its commands.
        if (pending_.size() > pagehelper::kMaxLine) {
            std::fputs("launcher-webpage: command line too long, ignored\n", stderr);
            pending_.clear();
        }
    }

    void Apply(const pagehelper::Command& command)
    {
        switch (command.Kind) {
        case pagehelper::CommandKind::Embed: {
            // The launcher's native child window becomes the parent of ours, so the page sits and moves
            // inside the launcher's window.
            parent_ = QWindow::fromWinId(static_cast<WId>(command.Window));
            view_.winId();
            view_.windowHandle()->setParent(parent_);
            view_.setGeometry(0, 0, command.Width, command.Height);
            view_.show();
            Reparent();
            break;
        }
        case pagehelper::CommandKind::Size:
            view_.resize(command.Width, command.Height);
            break;
        case pagehelper::CommandKind::Load:
            view_.Load(command.Url);
            break;
        case pagehelper::CommandKind::Unknown:
            std::fputs("launcher-webpage: unknown command ignored\n", stderr);
            break;
        }
    }

    TWebEngineView& view_;
    QSocketNotifier notifier_;
    QByteArray pending_;
    QWindow* parent_ = nullptr;
};

// A GPU shows itself as a render node; without one OpenGL is Mesa's software renderer, which brings LLVM
// (some 30 MB) into the process and draws a notice page no faster than plain software drawing.
bool HasRenderNode()
{
    const QDir nodes(QStringLiteral("/dev/dri"), QStringLiteral("renderD*"), QDir::NoSort, QDir::System);
    return !nodes.entryList().isEmpty();
}

void SetUnlessSet(const char* name, const QByteArray& value)
{
    if (!qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
}

// The engine composes in software, Qt Quick draws without OpenGL, and the X11 platform loads no GL.
void DrawWithoutOpenGl()
{
    SetUnlessSet("QT_QUICK_BACKEND", "software");
    SetUnlessSet("QT_XCB_GL_INTEGRATION", "none");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
        flags.append(flags.isEmpty() ? "--disable-gpu" : " --disable-gpu");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (TurnOffEngineSandboxAsRoot()) {
        std::fputs("launcher-webpage: running as root, the web engine's sandbox is turned off\n", stderr);
    }
    if (HasRenderNode()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    } else {
        DrawWithoutOpenGl();
    }
    QApplication application(argc, argv);
    TWebEngineView view(nullptr);
    view.SetRefusalHandler([](const QUrl& url) { Emit(pagehelper::RefusedEvent(url)); });
    QObject::connect(&view, &QWebEngineView::loadFinished,
                     [&view](bool ok) { Emit(pagehelper::LoadedEvent(ok, view.url())); });
    QObject::connect(&view, &QWebEngineView::titleChanged,
                     [](const QString& title) { Emit(pagehelper::TitleEvent(title)); });
    QObject::connect(&view, &QWebEngineView::urlChanged, [](const QUrl& url) { Emit(pagehelper::UrlEvent(url)); });
    CommandReader reader(view);
    return QApplication::exec();
}
