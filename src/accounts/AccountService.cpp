/*
 * Registers an account over HTTP and turns the service's answer into an outcome for the dialog.
 * RegisterAccount sorts and signs the parameters, posts them and returns at once; OnFinished later
 * reads the result, passes it through OutcomeOf and emits RegisterFinished. The pointer call_ is
 * the only busy marker: it is set when a request is created and cleared before the outcome is
 * emitted. Log lines with parameters or answers are built from masked copies, while the request
 * uses the real values.
 */
#include "accounts/AccountService.h"

#include "accounts/RegisterRequest.h"
#include "deployment/DeploymentSettings.h"
#include "net/BodyText.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The password and the security answer (which recovers the password) never reach the log: their
// parameters' values, and either of them wherever it turns up inside another value or the service's
// answer, become asterisks (a fixed count, so the log does not tell their length either). Parameter names
// are left alone.
const QString kMask = QStringLiteral("******");

// Works on its own copy of the text. Empty secrets are skipped because QString::replace with an
// empty search text would insert the mask around every character.
QString Masked(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        if (!secret.isEmpty()) {
            text.replace(secret, kMask);
        }
    }
    return text;
}

// With the password "abc", "password=abc" becomes "password=******" and "x=abc1" becomes
// "x=******1". A parameter without "=" gets an empty name (indexOf gives -1, so left(0)) and is
// searched as a whole.
QStringList MaskedParameters(const QStringList& parameters, const QStringList& secrets)
{
    QStringList masked;
    for (const QString& parameter : parameters) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        const QString name = parameter.left(equals + 1);
        const bool secret = name == QStringLiteral("password=") || name == QStringLiteral("answer=");
        masked.push_back(name + (secret ? kMask : Masked(parameter.mid(equals + 1), secrets)));
    }
    return masked;
}

// OutcomeOf builds all its messages here, the success one included, so they share one caption and
// kind.
TAccountMessage ErrorMessage(const QString& text)
{
    return {QStringLiteral("提示"), text, TAccountMessage::miError};
}

// The length is passed explicitly because a string_view need not end in a null character.
QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The transfer's own words for a failed request: the status line for an HTTP error status.
QString FailureText(const HttpResult& result)
{
    if (result.status >= 400) {
        return QStringLiteral("HTTP/1.1 %1 %2").arg(result.status).arg(QString::fromUtf8(result.reasonPhrase));
    }
    return result.error;
}

} // namespace

TAccountService::TAccountService(int promoteId, QString baseUrl, QObject* parent)
    : QObject(parent), promoteId_(promoteId)
{
    SetBaseUrl(baseUrl);
}

// The call is a child of this object, but QObject deletes children only after the members,
// network_ among them, are destroyed. Deleting it here keeps the order right; a null call_ does
// nothing.
TAccountService::~TAccountService()
{
    // Before the manager goes: a running call is aborted, without Finished.
    delete call_.data();
}

// Takes effect with the next registration, since a running request already holds its full address.
void TAccountService::SetBaseUrl(const QString& baseUrl)
{
    baseUrl_ = baseUrl.isEmpty() ? FromView(deployment::kAccountServiceBaseURL) : baseUrl;
}

bool TAccountService::RegisterAccount(const QString& account, const QString& password, const QString& question,
                                      const QString& answer)
{
    if (Busy()) {
        return false;
    }
    const QStringList parameters = RegisterParameters(account, password, question, answer, promoteId_);
    const QStringList secrets{password, answer};
    DebugLogText(QStringLiteral("排序前 %1").arg(MaskedParameters(parameters, secrets).join(QLatin1Char(','))));
    // Signature and body must both come from this one sorted list. Sorting happens before masking,
    // so the log shows the order really sent.
    const QStringList sorted = SortParameters(parameters);
    const QStringList maskedSorted = MaskedParameters(sorted, secrets);
    DebugLogText(QStringLiteral("排序后 %1").arg(maskedSorted.join(QLatin1Char(','))));
    const QString signing = SigningString(sorted);
    DebugLogText(QStringLiteral("输出加密前字符串 %1").arg(SigningString(maskedSorted)));
    const QByteArray signKey(deployment::kRegisterSignKey.data(),
                             static_cast<qsizetype>(deployment::kRegisterSignKey.size()));
    const QString signature = RegisterSignature(signing, signKey);
    DebugLogText(QStringLiteral("sing %1").arg(signature));
    DebugLogText(QStringLiteral("完成 %1").arg(SigningString(maskedSorted) + QStringLiteral("&sign=") + signature));

    HttpRequest request;
    request.url = baseUrl_ + QStringLiteral("/user/reg");
    request.method = HttpMethod::Post;
    request.body = RegisterRequestBody(sorted, signature);
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    request.userAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
    request.transferTimeout = std::chrono::milliseconds(kTransferTimeoutMs);
    request.maxBytes = kMaxAnswerBytes;
    call_ = new THttpCall(network_, std::move(request), this);
    // Connected before Start, so that a result reported during Start is not lost. The secrets are
    // captured by value because they must outlive this method.
    connect(call_, &THttpCall::Finished, this, [this, secrets] { OnFinished(secrets); });
    call_->Start();
    return true;
}

void TAccountService::OnFinished(const QStringList& secrets)
{
    THttpCall* call = call_;
    // Cleared before the signal, so a slot of RegisterFinished already finds Busy() false and may
    // register again. The call is emitting Finished at this moment, hence deleteLater instead of
    // delete.
    call_ = nullptr;
    call->deleteLater();
    const HttpResult& result = call->Result();
    QString body;
    QString failure;
    if (!result.ok) {
        failure = FailureText(result);
        DebugLogText(QStringLiteral("注册账号 %1").arg(Masked(failure, secrets)));
    } else {
        body = BodyToText(result.body, result.contentType);
        DebugLogText(QStringLiteral("注册账号 %1").arg(Masked(body, secrets)));
    }
    emit RegisterFinished(OutcomeOf(body, failure));
}

// The checks run from transfer to content: a failure text wins over any body, an empty body gives
// roNothing, and only a JSON object is searched for "msg".
TRegisterOutcome TAccountService::OutcomeOf(const QString& body, const QString& failure)
{
    if (!failure.isEmpty()) {
        return {TRegisterOutcome::roMessage,
                ErrorMessage(QStringLiteral("%1, 原因:%2").arg(QStringLiteral("注册失败"), failure))};
    }
    if (body.isEmpty()) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) {
        return {TRegisterOutcome::roMessage, ErrorMessage(QStringLiteral("连接服务器失败."))};
    }
    const QJsonValue value = document.object().value(QStringLiteral("msg"));
    // A "msg" that is not a string is converted, so the number 5 is shown as "5".
    const QString msg = value.isString() ? value.toString() : value.toVariant().toString();
    // Tested before the success word, so a message containing both counts as an existing account.
    if (msg.contains(QStringLiteral("存在"))) {
        return {TRegisterOutcome::roExists, ErrorMessage(QStringLiteral("注册失败，用户已存在"))};
    }
    if (msg.contains(QStringLiteral("成功"))) {
        return {TRegisterOutcome::roSuccess, ErrorMessage(QStringLiteral("注册成功。"))};
    }
    return {TRegisterOutcome::roMessage, ErrorMessage(msg)};
}
