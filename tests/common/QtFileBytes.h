#pragma once

#include <QByteArray>
#include <QString>

// Whole files by their Qt path, for tests that compare what a step left on disk.

// The file's bytes; "<missing>" when it cannot be read, so that a comparison names the absence.
QByteArray ReadAll(const QString& path);
// Writes the bytes as the whole file, creating its folders; a failure fails the test.
void WriteAll(const QString& path, const QByteArray& bytes);
