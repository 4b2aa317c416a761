#pragma once

#include "common/PrivateUserFolders.h"
#include "common/TestPaths.h"
#include "core/ClientApp.h"
#include "core/FakeMainView.h"
#include "core/LoginConnector.h"
#include "core/MicroClients.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Processes events until the condition holds; false when it did not within the time.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// What the controller asked of the login-server connection.
struct ConnectorRecord
{
    std::vector<TLoginServer> connects;
    int closes = 0;
};

// The micro-client channel: how many clients hang on it, and the reports handed on.
struct MicroClientRecord
{
    int connected = 0;
    std::vector<int> reports;
    // What StartListening makes of the channel: listening on this port, or not listening when 0.
    int port = 10000;
    bool listening = false;
    // Whether micro-client mode has a resource description to serve.
    bool serves = true;
};

// A controller whose settings file lives in the test's folders (its state folder, and TMPDIR where earlier
// launchers kept it), whose embedded configuration names the given server list address ("local": the three
// local test servers), and whose login-server connection and micro-client channel are recorded instead of
// reaching any server.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The controller of the run; the view is handed to it and the tree reports to it.
    TuClientApp& Start(const QString& serverListAddress = QStringLiteral("local"));
    // Destroys the controller (which saves its settings) and starts a fresh one on a fresh window, as a
    // restart of the launcher does.
    TuClientApp& Restart();
    // Runs the start-up sequence and waits for its end.
    void RunStartupSequence();
    // Adds a server to the controller's list.
    TServerItem& AddServer(const QString& group, const QString& name, const QString& host, int port,
                           int imageIndex = -1, const QString& srvid = {});
    // The settings file of the launcher of the test's title.
    QString DefaultSettingsFile() const;
    // Writes the settings file in the ANSI code page, as earlier launchers did.
    void WriteSettingsFile(const std::string& utf8Content) const;
    QByteArray ReadSettingsFile() const;

    testpaths::TempDir temp_;
    std::optional<std::string> savedTmpDir_;
    // The user's folders (registry store, desktop, applications) and the launcher's own folder, all inside
    // the test's temporary folder.
    std::unique_ptr<PrivateUserFolders> userFolders_;
    QString launcherFolder_;
    // The embedded configuration the controller reads.
    AExecutableStructure record_;
    std::unique_ptr<FakeMainView> view_;
    ConnectorRecord connector_;
    MicroClientRecord microClients_;
    // Whether Start gives the controller the recorded channel (false: the launcher's own).
    bool withMicroClients_ = true;
    // The controller's tick (SystemTick when empty).
    std::function<std::uint32_t()> tick_;
    // Whether a started game client still runs (GameClientRunning when empty).
    std::function<bool(std::int64_t)> clientRunning_;
    // The operator keys of the copy (none when empty).
    std::function<TrustKeys()> trustKeys_;
    // The update steps (the launcher's own when empty).
    std::function<std::unique_ptr<IStartupUpdates>(TUpdateStepsContext)> createUpdates_;
    QString serverListAddress_;
    std::unique_ptr<TuClientApp> controller_;
};
