/*
 * Builds a launcher controller for tests around a fake window, with the login-server connection
 * and the micro-client channel replaced by recorders that write into structs the fixture owns.
 * SetUp moves TMPDIR and the user folders into the test's temporary folder, Start assembles the
 * parts and the view, and TearDown destroys the controller before it puts the environment back.
 * Some fixture fields are copied into the parts when Start runs, others are read through the
 * captured fixture whenever the controller calls a part.
 */
#include "core/ControllerFixture.h"

#include "core/SettingsFile.h"
#include "platform/AnsiCodePage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fstream>

namespace {

// Writes through a reference to the fixture's record, so its notes can still be read after the
// connector is destroyed.
class RecordingConnector : public ILoginConnector
{
public:
    explicit RecordingConnector(ConnectorRecord& record) : record_(record) {}
    void ConnectToServer(const TLoginServer& target) override { record_.connects.push_back(target); }
    void CloseConnection() override { ++record_.closes; }
    IuAccountRequests* AccountRequests() override { return nullptr; }

private:
    ConnectorRecord& record_;
};

class RecordingMicroClients : public IMicroClients
{
public:
    explicit RecordingMicroClients(MicroClientRecord& record) : record_(record) {}
    bool StartListening() override
    {
        // Port 0 plays a channel that fails to open: the call gives false and Port() stays 0. With
        // the default 10000 it gives true and Port() then answers 10000.
        record_.listening = record_.port != 0;
        return record_.listening;
    }
    bool IsListening() const override { return record_.listening; }
    int Port() const override { return record_.listening ? record_.port : 0; }
    bool ServesResources() const override { return record_.serves; }
    int ConnectedClientCount() const override { return record_.connected; }
    void ForwardAntiCheatReport(int kind) override { record_.reports.push_back(kind); }

private:
    MicroClientRecord& record_;
};

} // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Looked at only after the condition, so a timeout of 0 still succeeds when the condition
        // already holds.
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void ControllerTest::SetUp()
{
    // savedTmpDir_ stays empty when the variable was not set, which tells TearDown to remove it
    // rather than restore it.
    if (const char* tmp = std::getenv("TMPDIR")) {
        savedTmpDir_ = tmp;
    }
    ::setenv("TMPDIR", temp_.Path().c_str(), 1);
    userFolders_ = std::make_unique<PrivateUserFolders>(temp_.Path());
    // The trailing slash is needed: Start joins folder and file name by plain concatenation.
    launcherFolder_ = QString::fromStdString(temp_.Path().string() + "/launcher/");
    QDir().mkpath(launcherFolder_);
    QFile launcher(launcherFolder_ + QStringLiteral("launcher"));
    if (launcher.open(QIODevice::WriteOnly)) {
        launcher.write("not a program");
    }
    record_.sTitle = "测试登陆器";
    record_.sAppName = "TestLauncher";
    record_.nGMChannel = 7;
}

void ControllerTest::TearDown()
{
    // Goes first because the controller saves its settings as it is destroyed, and the folders
    // must still be the test's own then.
    controller_.reset();
    userFolders_.reset();
    if (savedTmpDir_) {
        ::setenv("TMPDIR", savedTmpDir_->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

TuClientApp& ControllerTest::Start(const QString& serverListAddress)
{
    serverListAddress_ = serverListAddress;
    TuClientAppParts parts;
    parts.loadExeInfo = [this](AExecutableStructure& record) {
        record = record_;
        record.ServerListURL = serverListAddress_.toStdString();
        return true;
    };
    parts.launcherFile = [this] {
        TLauncherFile launcher;
        launcher.Folder = launcherFolder_;
        launcher.FileName = QStringLiteral("launcher");
        launcher.Path = launcherFolder_ + launcher.FileName;
        launcher.Version = QStringLiteral("1.0.0.0");
        return launcher;
    };
    parts.serverListAddresses = [this] { return ServerListAddresses{serverListAddress_, {}, {}}; };
    parts.createLoginConnector = [this](IStatusSink&, const TViewLink&) {
        return std::make_unique<RecordingConnector>(connector_);
    };
    if (withMicroClients_) {
        parts.createMicroClients = [this] { return std::make_unique<RecordingMicroClients>(microClients_); };
    }
    parts.trustKeys = trustKeys_ ? trustKeys_ : [] { return TrustKeys{}; };
    parts.tick = tick_;
    parts.clientRunning = clientRunning_;
    // Assigned only when set, so an empty function does not overwrite what the parts hold by
    // themselves; tick and clientRunning are passed on even when empty.
    if (createUpdates_) {
        parts.createUpdates = createUpdates_;
    }
    // The new controller is built before the assignment destroys an old one, so callers that start
    // again reset controller_ first to avoid having two at once.
    controller_ = std::make_unique<TuClientApp>(QString::fromStdString(record_.sTitle), std::move(parts));
    view_ = std::make_unique<FakeMainView>();
    view_->tree.controller = controller_.get();
    view_->statusLabels.resize(1);
    view_->resolutionBoxes.resize(1);
    controller_->SetMainView(view_.get());
    return *controller_;
}

TuClientApp& ControllerTest::Restart()
{
    // Destroyed before the connector record is cleared, so calls made while the old controller
    // goes away do not show up in the new run.
    controller_.reset();
    connector_ = {};
    return Start(serverListAddress_);
}

void ControllerTest::RunStartupSequence()
{
    bool finished = false;
    // Connected before BeginStartup so that a sequence ending within that call is noticed too, and
    // disconnected below because the lambda refers to a local variable.
    const auto connection =
        QObject::connect(controller_.get(), &TuClientApp::StartupFinished, [&finished] { finished = true; });
    controller_->BeginStartup();
    EXPECT_TRUE(WaitFor([&finished] { return finished; }));
    QObject::disconnect(connection);
}

TServerItem& ControllerTest::AddServer(const QString& group, const QString& name, const QString& host, int port,
                                       int imageIndex, const QString& srvid)
{
    TServerItem* item = controller_->ServerInfo().ServerList.Add();
    item->GroupName = group;
    item->DisplayName = name;
    item->Host = host;
    item->Port = port;
    item->ImageIndex = imageIndex;
    item->Srvid = srvid;
    return *item;
}

QString ControllerTest::DefaultSettingsFile() const
{
    return SettingsFilePath(QString::fromStdString(record_.sTitle));
}

void ControllerTest::WriteSettingsFile(const std::string& utf8Content) const
{
    std::ofstream file(DefaultSettingsFile().toStdString(), std::ios::binary);
    file << platform::Utf8ToAnsi(utf8Content);
}

QByteArray ControllerTest::ReadSettingsFile() const
{
    QFile file(DefaultSettingsFile());
    // Raw bytes without decoding; a file that cannot be opened and an empty one both give an empty
    // array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
