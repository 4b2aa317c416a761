/*
 * Sets up what the update tests share: files below a temporary launcher folder, entries in items_,
 * and tools wired to the fixture's nginx, limits and event lists. The callbacks that MakeTool
 * installs append to statuses_ and progress_ through the fixture pointer, so a tool must not run
 * after its fixture is gone.
 */
#include "update/UpdateFixture.h"

#include <QCryptographicHash>
#include <QDir>

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString Md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

UpdateFixture::UpdateFixture() = default;

QString UpdateFixture::Base(const QString& relative) const
{
    return QString::fromStdString(folder_.Path().string()) + u'/' + relative;
}

TUpdateItem& UpdateFixture::NewItem(const QString& url, const QString& fileName, TupDownKind kind)
{
    TUpdateItem& item = *items_.Add();
    item.Url = url;
    item.FileName = fileName;
    item.DownKind = kind;
    return item;
}

std::unique_ptr<TUpdateTool> UpdateFixture::MakeTool(TUpdateItem& item)
{
    std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item);
    tool->BaseDir = Base();
    tool->ResFolder = QStringLiteral("VrennResource\\");
    tool->Limits = limits_;
    tool->Services = {nginx_.Url(QStringLiteral("/share")), nginx_.Url(QStringLiteral("/album"))};
    tool->OnStatus = [this](const TUpdateItem&, const QString& text) { statuses_ << text; };
    tool->OnProgress = [this](const TUpdateItem&, qint64 total, qint64 done) {
        progress_ << QStringLiteral("%1/%2").arg(total).arg(done);
    };
    return tool;
}
