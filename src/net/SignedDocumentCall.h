#pragma once

#include "net/HttpCall.h"
#include "trust/SerialStore.h"
#include "trust/SignatureVerifier.h"
#include "trust/TrustRefusal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Fetching an operator document in a launcher that carries operator keys: the document and its signature
// at the document's address + ".sig" are fetched side by side, and the document counts only when a key
// verifies the signature over its exact bytes and it is fresh (DocumentFreshness.h). A refused document is
// a failed fetch (HttpFailure::Check) whose error is the refusal's log line, so that callers fall back
// exactly as for an unreachable address. An accepted document's serial is recorded.

// What every checked fetch of one launcher shares. Made once at start from the packed copy's keys.
struct DocumentTrust
{
    std::shared_ptr<const SignatureVerifier> verifier;
    std::shared_ptr<SerialStore> serials;
    // Seconds since 1970, UTC; the system clock unless a test sets another.
    std::function<std::int64_t()> now;
    // The copy's key block cannot be read: every document is refused (TrustRefusal::KeysDamaged) unfetched.
    bool keysDamaged = false;
};

// The trust of a launcher: nothing for a copy without keys (its fetches are the plain requests they always
// were); for a damaged key block one that refuses everything; else the keys' verifier and the title's serial
// store in `stateFolder` (the user's private folder), loaded, with a log line when its file was damaged.
std::shared_ptr<const DocumentTrust> MakeDocumentTrust(std::span<const Ed25519PublicKey> keys, bool keysDamaged,
                                                       const std::string& stateFolder, const std::string& title);

class TSignedDocumentCall : public TNetTask
{
    Q_OBJECT

public:
    // Without trust (a copy packed without keys) this is the plain request, nothing more.
    TSignedDocumentCall(QNetworkAccessManager& manager, HttpRequest request, std::shared_ptr<const DocumentTrust> trust,
                        QObject* parent = nullptr);
    ~TSignedDocumentCall() override;

    void Start() override;
    void Cancel() override;

    const HttpRequest& Request() const { return request_; }
    // The document's answer; for a refused one ok is false, failure HttpFailure::Check and error the log line.
    const HttpResult& Result() const { return result_; }
    // Why the document was refused; TrustRefusal::None when it was accepted or could not be fetched.
    TrustRefusal Refusal() const { return refusal_; }
    // The status to show for a refusal (empty without one).
    QString RefusalStatus() const;

private:
    void OnPartFinished();
    void Judge();
    void Refuse(TrustRefusal refusal, const QString& detail);

    QNetworkAccessManager& manager_;
    HttpRequest request_;
    std::shared_ptr<const DocumentTrust> trust_;
    std::unique_ptr<THttpCall> document_;
    std::unique_ptr<THttpCall> signature_;
    HttpResult result_;
    TrustRefusal refusal_ = TrustRefusal::None;
};

// The request sent for a document's signature: the document's address + ".sig", its limits, a small size cap.
HttpRequest SignatureRequest(const HttpRequest& document);

// Fetches and checks in a local event loop on the calling thread (see HttpFetch), for worker threads.
HttpResult FetchSignedDocument(QNetworkAccessManager& manager, const HttpRequest& request,
                               std::shared_ptr<const DocumentTrust> trust, TrustRefusal* refusal = nullptr);
