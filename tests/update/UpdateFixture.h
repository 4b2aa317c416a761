#pragma once

#include "common/NginxServer.h"
#include "common/TestPaths.h"
#include "update/UpdateTool.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes);

QString Md5Of(const QByteArray& bytes);

// A launcher folder, nginx on loopback for the operator's files, and tools that record what they say.
class UpdateFixture : public ::testing::Test
{
protected:
    UpdateFixture();

    // "<base>/<relative>"
    QString Base(const QString& relative = {}) const;
    // A tool for the item, set to this fixture's folder, services and short limits, recording its events.
    std::unique_ptr<TUpdateTool> MakeTool(TUpdateItem& item);
    TUpdateItem& NewItem(const QString& url, const QString& fileName, TupDownKind kind = TupDownKind::dkHttp);

    NginxServer nginx_;
    testpaths::TempDir folder_;
    TUpdateItems items_{nullptr};
    QStringList statuses_;
    // "total/done" of every progress event.
    QStringList progress_;
    TUpdateLimits limits_{std::chrono::milliseconds(2000), 64LL * 1024 * 1024, 8LL * 1024 * 1024};
};
