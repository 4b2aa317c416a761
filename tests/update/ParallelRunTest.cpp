// Runs that fetch several files at once, behind a link with latency (nginx behind the link peer): every
// file arrives right, and what the run reports keeps the order of the list whatever was fetched ahead.
#include "directory/ServerInfo.h"
#include "peers/LinkProxy.h"
#include "update/UpdateFixture.h"
#include "update/UpdateManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

class ParallelRunTest : public UpdateFixture
{
protected:
    // Through the link peer in front of nginx.
    QString LinkUrl(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(link_.Port()) + path;
    }

    TUpdateItem& AddEntry(const QString& fileName, const QByteArray& bytes, TutDownType type = TutDownType::dtSystem)
    {
        nginx_.WriteFile("files/" + fileName.toStdString(), bytes);
        TUpdateItem& item = *info_.UpdateItems.Add();
        item.Url = LinkUrl(QStringLiteral("/files/") + fileName);
        item.FileName = fileName;
        item.Code = Md5Of(bytes);
        item.DownType = type;
        wanted_.push_back({fileName, bytes});
        return item;
    }

    // Runs the critical class with `parallel` transfers at once and records what it reports: "begin",
    // "end", the status texts, and "<file> <total>/<done>" for progress.
    // With `requireSha256`, as a copy with operator keys runs: the entries refused land in `refusals`.
    QStringList Run(int parallel, bool requireSha256 = false, QStringList* refusals = nullptr)
    {
        info_.ParallelDownloads = static_cast<std::uint8_t>(parallel);
        TUpdateManager manager(info_);
        manager.BaseDir = Base();
        manager.Limits = limits_;
        manager.RequireSha256 = requireSha256;
        QStringList events;
        manager.OnItemBegin = [&events](TUpdateManager&) { events << QStringLiteral("begin"); };
        manager.OnItemEnd = [&events](TUpdateManager&) { events << QStringLiteral("end"); };
        manager.OnStatus = [&events](const TUpdateItem&, const QString& text) { events << text; };
        manager.OnProgress = [&events, &manager](const TUpdateItem& item, qint64 total, qint64 done) {
            EXPECT_EQ(&item, &manager.Tool->Item) << "progress of an entry whose turn it is not";
            events << QStringLiteral("%1 %2/%3").arg(item.FileName).arg(total).arg(done);
        };
        manager.Run(TutDownType::dtSystem);
        if (refusals != nullptr) {
            *refusals = manager.Refusals;
        }
        EXPECT_FALSE(QFileInfo::exists(manager.StagingFolder())) << "the staging folder goes with the run";
        return events;
    }

    // Only the last of a series of progress events of one file: what the bars end up showing.
    static QStringList LastProgress(const QStringList& events)
    {
        QStringList kept;
        for (const QString& event : events) {
            const qsizetype space = event.indexOf(u' ');
            if (space > 0 && !kept.isEmpty() && kept.last().startsWith(event.left(space + 1))) {
                kept.last() = event;
            } else {
                kept << event;
            }
        }
        return kept;
    }

    // What an entry that is fetched and installed reports, in its turn.
    static QStringList Updated(const QString& fileName, qint64 size)
    {
        return {QStringLiteral("begin"),
                QStringLiteral("正在检查：") + fileName,
                QStringLiteral("正在更新：") + fileName,
                QStringLiteral("%1 %2/%2").arg(fileName).arg(size),
                QStringLiteral("更新完成：") + fileName,
                QStringLiteral("end")};
    }

    int Fetches(const QString& fileName) const
    {
        const std::string log = nginx_.AccessLog();
        const std::string request = "GET /files/" + fileName.toStdString() + " ";
        int count = 0;
        for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
            ++count;
        }
        return count;
    }

    void ExpectEveryFileRight()
    {
        for (const auto& [fileName, bytes] : wanted_) {
            EXPECT_EQ(ReadAll(Base(fileName)), bytes) << fileName.toStdString();
        }
    }

    LinkProxy link_{"127.0.0.1", nginx_.Port()};
    TServerInfo info_;
    std::vector<std::pair<QString, QByteArray>> wanted_;
};

class ManyFilesThroughTheLink : public ParallelRunTest, public ::testing::WithParamInterface<int>
{};

TEST_P(ManyFilesThroughTheLink, EveryFileArrivesRightAndEventsKeepTheListOrder)
{
    const int parallel = GetParam();
    QStringList expected;
    for (int i = 0; i < 80; ++i) {
        const QString name = QStringLiteral("f%1.dat").arg(i, 2, 10, QLatin1Char('0'));
        // A large file early, so that the small ones after it are fetched ahead while it arrives.
        const qsizetype size = i == 3 ? 2 * 1024 * 1024 : 1000 + (i * 7919) % 40000;
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype b = 0; b < size; ++b) {
            bytes[b] = static_cast<char>((b * 31 + i * 17) & 0xff);
        }
        AddEntry(name, bytes);
        if (i % 10 == 5) {
            // Already current: checked in its turn, never fetched.
            WriteAll(Base(name), bytes);
            expected << QStringLiteral("begin") << QStringLiteral("正在检查：") + name << QStringLiteral("end");
        } else {
            expected << Updated(name, size);
        }
        if (i == 40) {
            AddEntry(QStringLiteral("later.dat"), "not in this run", TutDownType::dtBackground);
            WriteAll(Base(QStringLiteral("later.dat")), "not in this run");
        }
    }

    const QStringList events = Run(parallel);

    ExpectEveryFileRight();
    EXPECT_EQ(LastProgress(events).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    for (const auto& [fileName, bytes] : wanted_) {
        const bool fetched = !fileName.endsWith(QLatin1StringView("5.dat")) && fileName != QStringLiteral("later.dat");
        EXPECT_EQ(Fetches(fileName), fetched ? 1 : 0) << fileName.toStdString();
    }
    // Kept-alive connections, as many as transfers at once: one when one at a time, never one per file.
    EXPECT_LE(link_.Connections(), static_cast<std::uint64_t>(parallel));
    if (parallel > 1) {
        EXPECT_GT(link_.Connections(), 1U) << "the files did not travel at once";
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, ManyFilesThroughTheLink, ::testing::Values(1, 4, 6));

TEST_F(ParallelRunTest, AFailingEntryShowsItsFailureAndTheOthersArrive)
{
    limits_.transferTimeout = 1500ms;
    AddEntry(QStringLiteral("a.dat"), QByteArray(30000, 'a'));
    // Missing on the server.
    TUpdateItem& missing = *info_.UpdateItems.Add();
    missing.Url = LinkUrl(QStringLiteral("/files/missing.dat"));
    missing.FileName = QStringLiteral("missing.dat");
    missing.Code = Md5Of("new missing");
    WriteAll(Base(QStringLiteral("missing.dat")), "old missing");
    // Its body is not what Code says.
    TUpdateItem& swapped = AddEntry(QStringLiteral("swapped.dat"), QByteArray(20000, 's'));
    swapped.Code = Md5Of("something else");
    wanted_.pop_back();
    AddEntry(QStringLiteral("b.dat"), QByteArray(50000, 'b'));
    // A name that would leave the launcher folder is refused before anything is fetched.
    TUpdateItem& outside = *info_.UpdateItems.Add();
    outside.Url = LinkUrl(QStringLiteral("/files/a.dat"));
    outside.FileName = QStringLiteral("../outside.dat");
    AddEntry(QStringLiteral("c.dat"), QByteArray(10000, 'c'));

    const QStringList events = Run(4);

    ExpectEveryFileRight();
    EXPECT_EQ(ReadAll(Base(QStringLiteral("missing.dat"))), QByteArray("old missing"));
    EXPECT_FALSE(QFileInfo::exists(Base(QStringLiteral("swapped.dat"))));
    EXPECT_FALSE(QFileInfo::exists(Base(QStringLiteral("../outside.dat"))));
    const auto failed = [](const QString& name) {
        return QStringList{QStringLiteral("begin"), QStringLiteral("正在检查：") + name,
                           QStringLiteral("正在更新：") + name, QStringLiteral("更新失败：") + name,
                           QStringLiteral("end")};
    };
    QStringList expected;
    expected << Updated(QStringLiteral("a.dat"), 30000) << failed(QStringLiteral("missing.dat"));
    // The swapped body arrived whole before its check failed.
    expected << QStringLiteral("begin") << QStringLiteral("正在检查：swapped.dat")
             << QStringLiteral("正在更新：swapped.dat") << QStringLiteral("swapped.dat 20000/20000")
             << QStringLiteral("更新失败：swapped.dat") << QStringLiteral("end");
    expected << Updated(QStringLiteral("b.dat"), 50000)
             << QStringList{QStringLiteral("begin"), QStringLiteral("更新失败：../outside.dat"), QStringLiteral("end")}
             << Updated(QStringLiteral("c.dat"), 10000);
    EXPECT_EQ(LastProgress(events).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_F(ParallelRunTest, UnderOperatorKeysAnEntryWithoutItsPinIsNeverFetchedAndAWrongOneIsRefusedInItsTurn)
{
    const auto sha256 = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    const QByteArray a(30000, 'a');
    AddEntry(QStringLiteral("a.dat"), a).Sha256 = sha256(a);
    AddEntry(QStringLiteral("unpinned.dat"), QByteArray(20000, 'u'));
    wanted_.pop_back();
    const QByteArray swapped(15000, 'w');
    AddEntry(QStringLiteral("swapped.dat"), swapped).Sha256 = sha256("the file the document names");
    wanted_.pop_back();
    const QByteArray d(40000, 'd');
    AddEntry(QStringLiteral("d.dat"), d).Sha256 = sha256(d);

    QStringList refusals;
    const QStringList events = Run(4, true, &refusals);

    ExpectEveryFileRight();
    EXPECT_FALSE(QFileInfo::exists(Base(QStringLiteral("unpinned.dat"))));
    EXPECT_FALSE(QFileInfo::exists(Base(QStringLiteral("swapped.dat"))));
    EXPECT_EQ(Fetches(QStringLiteral("unpinned.dat")), 0) << "nothing signed vouches for it: not even fetched ahead";
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("文件缺少校验值，未安装：unpinned.dat"),
                                     QStringLiteral("文件校验不符，未安装：swapped.dat")}));
    QStringList expected = Updated(QStringLiteral("a.dat"), 30000);
    expected << QStringLiteral("begin") << QStringLiteral("正在检查：unpinned.dat")
             << QStringLiteral("文件缺少校验值，未安装：unpinned.dat") << QStringLiteral("end");
    expected << QStringLiteral("begin") << QStringLiteral("正在检查：swapped.dat")
             << QStringLiteral("正在更新：swapped.dat") << QStringLiteral("swapped.dat 15000/15000")
             << QStringLiteral("文件校验不符，未安装：swapped.dat") << QStringLiteral("end");
    expected << Updated(QStringLiteral("d.dat"), 40000);
    EXPECT_EQ(LastProgress(events).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_F(ParallelRunTest, ALaterEntryForAFileAnEarlierOneInstalledChecksAgainInItsTurn)
{
    // Both are checked ahead while the file is missing, and both fetched; in its turn the second finds the
    // file the first installed, current, and leaves it.
    const QByteArray bytes(40000, 'd');
    AddEntry(QStringLiteral("same.dat"), bytes);
    AddEntry(QStringLiteral("same.dat"), bytes);
    // This one differs: it is installed over what the first put there.
    const QByteArray newer(25000, 'n');
    nginx_.WriteFile("files/newer.dat", newer);
    TUpdateItem& replaced = *info_.UpdateItems.Add();
    replaced.Url = LinkUrl(QStringLiteral("/files/newer.dat"));
    replaced.FileName = QStringLiteral("same.dat");
    replaced.Code = Md5Of(newer);

    const QStringList events = Run(4);

    EXPECT_EQ(ReadAll(Base(QStringLiteral("same.dat"))), newer);
    QStringList expected = Updated(QStringLiteral("same.dat"), 40000);
    expected << QStringLiteral("begin") << QStringLiteral("正在检查：same.dat") << QStringLiteral("end");
    expected << Updated(QStringLiteral("same.dat"), 25000);
    EXPECT_EQ(LastProgress(events).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

} // namespace
