#include "net/SignedDocumentCall.h"

#include "net/DocumentFreshness.h"
#include "net/QtDebugLog.h"

#include <QDateTime>

#include <span>
#include <stdexcept>
#include <string_view>

namespace {

// A ".sig" is 88 characters and perhaps a line end; anything much larger is not one.
constexpr qint64 kSignatureMaxBytes = 1024;

// A view, not a copy: the array must outlive it and stay unmodified meanwhile.
std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace

HttpRequest SignatureRequest(const HttpRequest& document)
{
    // Copying first carries over the time-out, redirect limit, user agent, cache setting and
    // cancelled function.
    HttpRequest request = document;
    request.url = document.url + QStringLiteral(".sig");
    request.method = HttpMethod::Get;
    request.body.clear();
    request.contentType.clear();
    request.maxBytes = kSignatureMaxBytes;
    // The signature is needed whole, even when the document's request asks for a range.
    request.rangeStart = -1;
    // Otherwise the caller's progress function would get the byte counts of two transfers mixed
    // together.
    request.progress = {};
    return request;
}

TSignedDocumentCall::TSignedDocumentCall(QNetworkAccessManager& manager, HttpRequest request,
                                         std::shared_ptr<const DocumentTrust> trust, QObject* parent)
    : TNetTask(parent), manager_(manager), request_(std::move(request)), trust_(std::move(trust))
{
    // Judge dereferences both without a check, so a missing one fails here. Damaged keys are
    // exempt, because Start refuses before either is used.
    if (trust_ && !trust_->keysDamaged && (!trust_->verifier || !trust_->serials)) {
        throw std::invalid_argument("document trust needs a verifier and a serial store");
    }
}

TSignedDocumentCall::~TSignedDocumentCall() = default;

void TSignedDocumentCall::Start()
{
    if (!MarkStarted()) {
        return;
    }
    if (trust_ && trust_->keysDamaged) {
        Refuse(TrustRefusal::KeysDamaged, {});
        return;
    }
    document_ = std::make_unique<THttpCall>(manager_, request_);
    connect(document_.get(), &TNetTask::Finished, this, &TSignedDocumentCall::OnPartFinished);
    if (trust_) {
        signature_ = std::make_unique<THttpCall>(manager_, SignatureRequest(request_));
        connect(signature_.get(), &TNetTask::Finished, this, &TSignedDocumentCall::OnPartFinished);
        // Its Finished can only come later from the event loop, when document_ has been started
        // too. A document not yet started would look like a failed one to OnPartFinished.
        signature_->Start();
    }
    document_->Start();
}

void TSignedDocumentCall::Cancel()
{
    // With damaged keys document_ stays null, though the task counts as running until its refusal
    // is announced.
    if (!Running() || !document_) {
        return;
    }
    // A document that has already arrived keeps its ok result, so Judge needs this flag to report
    // the cancellation.
    cancelled_ = true;
    // The document's cancellation is what the result tells; the signature's only ends its request.
    if (signature_ && signature_->Running()) {
        signature_->Cancel();
    }
    if (document_->Running()) {
        document_->Cancel();
    }
}

void TSignedDocumentCall::OnPartFinished()
{
    // Without the document the signature is of no use.
    if (!document_->Running() && !document_->Result().ok && signature_ && signature_->Running()) {
        signature_->Cancel();
    }
    // The first part to end returns here, the last goes on to Judge. If the document fails with a
    // 404 while the signature runs, the signature's own Finished brings control back here.
    if (document_->Running() || (signature_ && signature_->Running())) {
        return;
    }
    Judge();
}

void TSignedDocumentCall::Judge()
{
    result_ = document_->Result();
    if (cancelled_ && result_.ok) {
        // The document had come, but not its signature.
        result_ = {};
        result_.failure = HttpFailure::Cancelled;
        result_.error = QStringLiteral("cancelled");
    }
    if (!trust_ || !result_.ok) {
        Announce();
        return;
    }
    const HttpResult& signature = signature_->Result();
    if (!signature.ok) {
        Refuse(TrustRefusal::SignatureMissing, signature.error);
        return;
    }
    const SignatureVerdict verdict = trust_->verifier->Verify(
        std::string_view(signature.body.constData(), static_cast<std::size_t>(signature.body.size())),
        BytesOf(result_.body));
    if (verdict.check == SignatureCheck::Malformed) {
        Refuse(TrustRefusal::SignatureMalformed, QStringLiteral("%1 bytes").arg(signature.body.size()));
        return;
    }
    if (!verdict.Valid()) {
        Refuse(TrustRefusal::SignatureInvalid, {});
        return;
    }
    const std::string address = request_.url.toStdString();
    const std::int64_t now = trust_->now ? trust_->now() : QDateTime::currentSecsSinceEpoch();
    const DocumentFreshness freshness = CheckDocumentFreshness(result_.body, address, now, *trust_->serials);
    if (!freshness.Fresh()) {
        Refuse(freshness.refusal, freshness.detail);
        return;
    }
    try {
        trust_->serials->Record(address, freshness.serial);
    } catch (const std::runtime_error& error) {
        // The document itself is sound; only a later replay of an older one would go unnoticed.
        DebugLogText(QStringLiteral("签名校验 序号未能保存: ") + QString::fromStdString(error.what()));
    }
    const Ed25519PublicKey& key = trust_->verifier->Keys()[static_cast<std::size_t>(verdict.keyIndex)];
    DebugLogText(
        QStringLiteral("签名校验通过 %1 serial %2 key %3")
            .arg(request_.url, QString::number(freshness.serial), QString::fromStdString(KeyFingerprint(key))));
    Announce();
}

// Also called from Start, where result_ is still empty and the status stays 0. After a fetch, the
// status and final address of the document's answer remain, but its body is dropped.
void TSignedDocumentCall::Refuse(TrustRefusal refusal, const QString& detail)
{
    refusal_ = refusal;
    result_.ok = false;
    result_.failure = HttpFailure::Check;
    result_.body.clear();
    result_.error = QString::fromStdString(RefusalLogLine(refusal, request_.url.toStdString(), detail.toStdString()));
    DebugLogText(result_.error);
    Announce();
}

QString TSignedDocumentCall::RefusalStatus() const
{
    // The leading :: selects the free function; the bare name would find this member.
    return QString::fromStdString(::RefusalStatus(refusal_));
}

std::shared_ptr<const DocumentTrust> MakeDocumentTrust(std::span<const Ed25519PublicKey> keys, bool keysDamaged,
                                                       const std::string& stateFolder, const std::string& title)
{
    // Tested before the empty case: a damaged block that gave no keys would otherwise return null,
    // which means no checking at all.
    if (keysDamaged) {
        auto trust = std::make_shared<DocumentTrust>();
        trust->keysDamaged = true;
        return trust;
    }
    if (keys.empty()) {
        return nullptr;
    }
    auto trust = std::make_shared<DocumentTrust>();
    trust->verifier = std::make_shared<SignatureVerifier>(keys);
    trust->serials = std::make_shared<SerialStore>(stateFolder, title);
    // A load problem is only logged; the trust is still returned and signatures are still checked.
    if (const std::string problem = trust->serials->Load(); !problem.empty()) {
        DebugLogText(QStringLiteral("签名校验 序号文件: ") + QString::fromStdString(problem));
    }
    return trust;
}

HttpResult FetchSignedDocument(QNetworkAccessManager& manager, const HttpRequest& request,
                               std::shared_ptr<const DocumentTrust> trust, TrustRefusal* refusal)
{
    TSignedDocumentCall call(manager, request, std::move(trust));
    call.RunAndWait();
    // A result that is not ok with refusal None means that the fetch failed or was cancelled.
    if (refusal != nullptr) {
        *refusal = call.Refusal();
    }
    return call.Result();
}
