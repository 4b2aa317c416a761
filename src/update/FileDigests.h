#pragma once

#include <QCryptographicHash>
#include <QString>

#include <vector>

// A digest that the operator publishes for a file, to be met before the file is installed.
struct TExpectedDigest
{
    QCryptographicHash::Algorithm algorithm;
    // The document member it comes from, for the log ("LoginVerMD5").
    QString name;
    // Hexadecimal, either letter case; blanks around it do not count.
    QString hex;
};

// Whether the text is a digest of the algorithm as hexadecimal digits, either letter case.
bool IsHexDigest(const QString& hex, QCryptographicHash::Algorithm algorithm);

// Why the file does not have every expected digest (it cannot be read, a digest is malformed or differs);
// empty when it has them all. The file is read once, whatever the number of digests. An empty list is
// refused: a file that nothing vouches for is not installed.
QString FileDigestMismatch(const QString& path, const std::vector<TExpectedDigest>& expected);
