#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// A self-signed certificate for 127.0.0.1, made afresh for the tests: no trust store knows it.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate Make();
    // A server configuration that presents it.
    QSslConfiguration ServerConfiguration() const;
};

// Makes the certificate a trusted authority of every TLS connection while the object lives, as an
// operator's own authority would be when installed on the system.
class TrustedWhileAlive
{
public:
    explicit TrustedWhileAlive(const QSslCertificate& authority);
    ~TrustedWhileAlive();
    TrustedWhileAlive(const TrustedWhileAlive&) = delete;
    TrustedWhileAlive& operator=(const TrustedWhileAlive&) = delete;

private:
    QSslConfiguration saved_;
};
