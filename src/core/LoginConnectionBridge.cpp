#include "accounts/LoginConnection.h"
#include "accounts/LoginHost.h"
#include "core/ClientApp.h"

namespace {

// The login-server connection of the accounts library behind the controller's connector interface; its
// reports go to the controller.
class TLoginConnectionBridge : public ILoginConnector, public IuLoginHost
{
public:
    explicit TLoginConnectionBridge(TuClientApp& controller) : controller_(controller), connection_(*this) {}

    void ConnectToServer(const TLoginServer& server) override { connection_.ConnectToServer(server); }

    void CloseConnection() override { connection_.Socket().Close(); }
    IuAccountRequests* AccountRequests() override { return &connection_; }

    void PrintStatus(int kind, const QString& text) override { controller_.PrintStatus(kind, text); }
    void EnableActionButtons(bool enable) override { controller_.EnableActionButtons(enable); }
    void AccountReply(int ident, int recog) override { controller_.AccountReply(ident, recog); }

private:
    TuClientApp& controller_;
    TLoginConnection connection_;
};

} // namespace

std::unique_ptr<ILoginConnector> CreateLoginConnection(TuClientApp& controller)
{
    return std::make_unique<TLoginConnectionBridge>(controller);
}
