/*
 * Joins the controller, the account connection and the window through one object. Calls from the
 * controller go down to the connection; its status texts and replies come back through the host
 * interface and go to the status sink or the current view. Callers see only ILoginConnector, which
 * the factory returns.
 */
#include "accounts/LoginConnection.h"
#include "accounts/LoginHost.h"
#include "core/LoginConnector.h"
#include "core/MainView.h"
#include "core/StatusLine.h"
#include "core/ViewLink.h"

namespace {

// The login-server connection of the accounts library behind the controller's connector interface; it
// reports to the status line and the window.
class TLoginConnectionBridge : public ILoginConnector, public IuLoginHost
{
public:
    // The connection is declared last, so the references its callbacks use are set before it is
    // built.
    TLoginConnectionBridge(IStatusSink& status, const TViewLink& view)
        : status_(status), view_(view), connection_(*this)
    {}

    void ConnectToServer(const TLoginServer& server) override { connection_.ConnectToServer(server); }

    void CloseConnection() override { connection_.Socket().Close(); }
    // Points into the bridge itself, so it is not null here and ends with the bridge.
    IuAccountRequests* AccountRequests() override { return &connection_; }

    void PrintStatus(TStatusLevel level, const QString& text) override { status_.Print(level, text); }
    void EnableActionButtons(bool enable) override
    {
        // The view is fetched at each call and may be null; the change is then dropped.
        if (IMainView* view = view_.View()) {
            view->SetActionButtonsEnabled(enable);
        }
    }
    void AccountReply(int ident, int recog) override
    {
        if (IMainView* view = view_.View()) {
            view->ShowAccountReply(ident, recog);
        }
    }

private:
    IStatusSink& status_;
    const TViewLink& view_;
    TLoginConnection connection_;
};

} // namespace

std::unique_ptr<ILoginConnector> CreateLoginConnection(IStatusSink& status, const TViewLink& view)
{
    return std::make_unique<TLoginConnectionBridge>(status, view);
}
