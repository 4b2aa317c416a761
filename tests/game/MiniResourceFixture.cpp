#include "game/MiniResourceFixture.h"

#include "common/EventWait.h"
#include "common/RunProgram.h"
#include "game/MiniClientLog.h"

#include <QFile>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace minitest {

QByteArray Bytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void Write(const fs::path& path, const QByteArray& bytes)
{
    // An output stream creates no folders, so they must be there before it opens the file.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray Read(const fs::path& path)
{
    // A missing file and an empty one both give an empty array, so LogText is empty until there is
    // a log.
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray IndexOf(const std::vector<std::uint32_t>& offsets)
{
    QByteArray index(48, 'h');
    for (const std::uint32_t offset : offsets) {
        // Lowest byte first: 500 is 0x1F4 and becomes F4 01 00 00.
        for (int i = 0; i < 4; ++i) {
            index.append(static_cast<char>(offset >> (8 * i)));
        }
    }
    return index;
}

} // namespace minitest

using namespace minitest;

void MiniEndToEndTest::SetUp()
{
    SetMiniLogPath(QString::fromStdString((temp.Path() / "MiniClientLog.txt").string()));
    const fs::path full = temp.Path() / "full";
    Write(full / "Data/Prguse.wzl", library);
    // Six images; parts of about 1000 bytes give parts [0, 1000), [1000, 2000), [2000, 3000).
    Write(full / "Data/Prguse.wzx", IndexOf({48, 500, 1000, 1500, 2000, 2500}));
    Write(full / "Wav/7.wav", sound);
    const ProgramRun run = RunProgram(LAUNCHER_MINIRES_TOOL, {"--input", full.string(), "--output",
                                                              (nginx.Root() / "mini").string(), "--part-size", "1000"});
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Three files go in; the .wzx index counts as a plain file beside the sound.
    EXPECT_NE(run.out.find("1 image libraries in 3 parts, 2 plain files"), std::string::npos) << run.out;

    // The micro-client's library file is there, but without the pieces it has not needed yet.
    Write(game / "Data/Prguse.wzl", QByteArray(library.size(), '\0'));
    TDownLoaderOptions options;
    options.transferTimeout = std::chrono::seconds(5);
    manager = std::make_unique<TDownLoaderManager>(options);
    manager->SetResourceSource(QUrl(nginx.Url(QStringLiteral("/mini/minires.json"))),
                               QString::fromStdString(game.string()));
    ASSERT_TRUE(manager->StartListening());
    ASSERT_TRUE(first.Connect(manager->Port()));
    ASSERT_TRUE(second.Connect(manager->Port()));
    // Tests may address both clients at once, so SetUp ends only when the manager counts both.
    ASSERT_TRUE(WaitFor([&] { return manager->ConnectionCount() == 2; }, kPatience));
}

void MiniEndToEndTest::TearDown()
{
    // The manager goes while the log path still leads into the temporary folder; reset also copes
    // with a SetUp that stopped before creating it.
    manager.reset();
    SetMiniLogPath({});
}

QString MiniEndToEndTest::LogText() const
{
    // Lines wait in the log's buffer until the processing thread's next cycle: what was written is read.
    FlushMiniLog();
    return QString::fromUtf8(Read(temp.Path() / "MiniClientLog.txt"));
}

bool MiniEndToEndTest::Noticed(const TFakeMicroClient& client, const QByteArray& name) const
{
    return std::any_of(client.Notices().begin(), client.Notices().end(),
                       [&](const auto& notice) { return notice.code == kReloadNotice && notice.text == name; });
}
