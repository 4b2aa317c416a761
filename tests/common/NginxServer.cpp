/*
 * Runs an nginx process for one object's lifetime: the constructor makes the folders, fills in a
 * configuration template and starts the program, trying again on a new port when a start fails.
 * The served files live in one folder, while the configuration and the logs live in another, both
 * below the same temporary folder. Files can be added or removed while the server runs, because
 * the methods work directly on the served folder.
 */
#include "common/NginxServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

QString ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

// A port that nothing listens on right now. nginx takes it a moment later; a lost race shows as a
// failed start and is retried with another port.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a port; the probe closes on return, which frees it for nginx.
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback port");
    }
    return probe.serverPort();
}

// Tries one connection for at most 200 ms; a refusal just means that the caller asks again.
bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

// Both paths come from temp_, which therefore has to stay declared before them in the class.
NginxServer::NginxServer(const std::filesystem::path& configTemplate)
    : root_(temp_.Path() / "www"), prefix_(temp_.Path() / "nginx")
{
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(prefix_);
    // Each attempt picks its own port. A missing template or program throws out of TryStart at
    // once, as another port would not help there.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (TryStart(configTemplate)) {
            return;
        }
    }
    throw std::runtime_error("nginx did not start; see " + (prefix_ / "error.log").string());
}

NginxServer::~NginxServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate(); // SIGTERM: fast shutdown
        // Waiting matters: the members, the temporary folder among them, are destroyed right after
        // this body, and nginx should have let go of its files by then.
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

std::filesystem::path NginxServer::DefaultTemplate()
{
    return testpaths::TestsDir() / "nginx" / "nginx.conf.in";
}

bool NginxServer::TryStart(const std::filesystem::path& configTemplate)
{
    port_ = FreeLoopbackPort();
    QString config = ReadText(configTemplate);
    config.replace(QStringLiteral("@PORT@"), QString::number(port_));
    config.replace(QStringLiteral("@ROOT@"), QString::fromStdString(root_.string()));
    config.replace(QStringLiteral("@PREFIX@"), QString::fromStdString(prefix_.string()));
    const std::filesystem::path configPath = prefix_ / "nginx.conf";
    {
        // The enclosing block closes the stream, and so flushes the text, before nginx reads the
        // file.
        std::ofstream out(configPath, std::ios::binary | std::ios::trunc);
        out << config.toStdString();
    }

    // Debian puts nginx in /usr/sbin, which is not on every user's path.
    QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    }
    if (program.isEmpty()) {
        throw std::runtime_error("nginx not found (install nginx-light)");
    }
    process_.setProgram(program);
    // The -e option covers errors from before the configuration is read, so that they too land in
    // the log that the constructor's exception names.
    process_.setArguments({QStringLiteral("-p"), QString::fromStdString(prefix_.string()), QStringLiteral("-c"),
                           QString::fromStdString(configPath.string()), QStringLiteral("-e"),
                           QString::fromStdString((prefix_ / "error.log").string())});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        throw std::runtime_error("cannot run nginx (is nginx-light installed?)");
    }
    // A started process need not listen yet, so the port is tried about every 20 ms for up to 10
    // s.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning) {
            return false; // most likely the port was taken meanwhile
        }
        if (Accepts(port_)) {
            return true;
        }
        QThread::msleep(20);
    }
    // The same QProcess serves the next attempt, so the old process has to be gone before this
    // returns.
    process_.kill();
    process_.waitForFinished(5000);
    return false;
}

QString NginxServer::Url(const QString& path) const
{
    // The path is added after arg() has run, so a percent escape in it, such as %20, is not taken
    // for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path;
}

void NginxServer::WriteFile(const std::string& relativePath, const QByteArray& bytes) const
{
    const std::filesystem::path path = root_ / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    // A failed open leaves the stream in a failed state, so this check covers that case too.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string NginxServer::AccessLog() const
{
    const std::filesystem::path path = prefix_ / "access.log";
    // Before nginx has created the log there is no file, which counts as no requests.
    return std::filesystem::exists(path) ? ReadText(path).toStdString() : std::string();
}

void NginxServer::RemoveFile(const std::string& relativePath) const
{
    // Removing a file that is not there is no error: remove() then returns false instead of
    // throwing.
    std::filesystem::remove(root_ / relativePath);
}
