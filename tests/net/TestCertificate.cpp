/*
 * Makes a throwaway P-256 key and a certificate signed with it, then hands both to Qt by way of
 * PEM text. OpenSSL objects live in owning pointers, and a failed Check throws, so they are freed
 * on that path too. A server takes its configuration from the result, and a TrustedWhileAlive
 * object lets clients using the default configuration accept it.
 */
#include "net/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// The freeing function is part of the type, so the pointer needs no deleter argument.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

void Check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

void AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // X509_add_ext stores a copy, so this one is still ours to free.
    const Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

QByteArray Pem(const std::function<int(BIO*)>& write)
{
    const Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    Check(bio != nullptr && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO, so it is copied before the BIO is freed.
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace

TestCertificate TestCertificate::Make()
{
    const Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    const Owned<X509, X509_free> certificate(X509_new());
    Check(certificate != nullptr, "certificate");
    X509* x509 = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Starting an hour back tolerates a clock that is slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
    X509_set_pubkey(x509, key.get());
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Copies the name, so the CN must already be in it.
    X509_set_issuer_name(x509, name);
    AddExtension(x509, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x509, NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers every field set above.
    Check(X509_sign(x509, key.get(), EVP_sha256()) > 0, "signature");

    TestCertificate made;
    made.certificate = QSslCertificate(Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, x509); }), QSsl::Pem);
    made.key = QSslKey(
        Pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }),
        QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    Check(!made.certificate.isNull() && !made.key.isNull(), "Qt cannot read it");
    return made;
}

QSslConfiguration TestCertificate::ServerConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

TrustedWhileAlive::TrustedWhileAlive(const QSslCertificate& authority)
    : saved_(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = saved_;
    trusting.addCaCertificate(authority);
    // Connections that take the default configuration from now on are affected. Nested objects
    // must end in reverse order, since each restores what it found.
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedWhileAlive::~TrustedWhileAlive()
{
    QSslConfiguration::setDefaultConfiguration(saved_);
}
