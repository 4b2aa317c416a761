#pragma once

#include "accounts/AccountMessage.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

class THttpCall;

// How a registration ended, for the register dialog to show.
struct TRegisterOutcome
{
    enum TKind
    {
        // The service answered nothing: nothing to show.
        roNothing,
        // Show the message, the dialog stays open.
        roMessage,
        // The account exists: show the message and focus the account field.
        roExists,
        // Registered: show the message and close the dialog.
        roSuccess,
    };

    TKind kind = roNothing;
    TAccountMessage message;
};
Q_DECLARE_METATYPE(TRegisterOutcome)

// The operator's HTTP account service: registers a new account with a signed form posted to the base
// address + "/user/reg". One registration at a time; the outcome arrives as RegisterFinished on the
// thread of this object. The request has the limits of every HTTP request (time-out, size cap, redirects,
// http/https only). Logs its stages with the password replaced by asterisks.
class TAccountService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTransferTimeoutMs = 30000;
    // The service answers with a short JSON object.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    // promoteId: the operator number of the embedded configuration. baseUrl: without trailing slash;
    // empty takes the deployment's address.
    explicit TAccountService(int promoteId, QString baseUrl = {}, QObject* parent = nullptr);
    // A registration still running is abandoned without an outcome.
    ~TAccountService() override;

    void SetBaseUrl(const QString& baseUrl);
    const QString& BaseUrl() const { return baseUrl_; }
    bool Busy() const { return !call_.isNull(); }

    // Starts a registration; false (nothing started) while another one runs.
    bool RegisterAccount(const QString& account, const QString& password, const QString& question,
                         const QString& answer);

    // The outcome of a service answer, given its body (already decoded) and the failure text of the
    // transfer (empty when it succeeded).
    static TRegisterOutcome OutcomeOf(const QString& body, const QString& failure);

signals:
    void RegisterFinished(const TRegisterOutcome& outcome);

private:
    // `secrets`: the texts masked in the log line of the answer.
    void OnFinished(const QStringList& secrets);

    int promoteId_;
    QString baseUrl_;
    QNetworkAccessManager network_;
    QPointer<THttpCall> call_;
};
