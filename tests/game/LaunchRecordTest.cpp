/*
 * Pins the binary layout of the launch record, its text form and the env.json written for the
 * game. EncodeLaunchRecord turns named fields into a fixed 764-byte record, and LaunchText
 * enciphers that record into Base64 characters. The tests read the bytes back at fixed offsets, so
 * moving a field in the encoder fails here. The last test calls WriteGameEnvironment and deciphers
 * the file to compare its members and the log.
 */
#include "game/LaunchRecord.h"

#include "common/GameClientReport.h"
#include "common/LogCapture.h"
#include "common/TestPaths.h"
#include "game/GameEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The values are picked to expose mistakes: VBlank is 0 between two ones, the negative height
// needs a signed integer, and 65535 would turn negative in a signed 16-bit field.
TLaunchRecordFields SampleFields()
{
    TLaunchRecordFields fields;
    fields.ServerName = QStringLiteral("电信一区");
    fields.ServerAddress = QStringLiteral("127.0.0.1");
    fields.ServerKey = "S2V5VGV4dA==";
    fields.ServerPort = 7000;
    fields.ResFolder = QStringLiteral("VrennResource");
    fields.FullScreen = 1;
    fields.VBlank = 0;
    fields.Do3D = 1;
    fields.EnabledMini = 1;
    fields.ScreenWidth = 1366;
    fields.ScreenHeight = -768;
    fields.NewInterface = 1;
    fields.ChannelPort = 65535;
    fields.ClientType = 4;
    fields.AutoClientType = 1;
    fields.AssistantKind = 3;
    return fields;
}

} // namespace

TEST(LaunchRecord, FieldsLieAtTheirOffsetsAndEverythingElseIsZero)
{
    const TLaunchRecord record = EncodeLaunchRecord(SampleFields());
    const std::vector<std::uint8_t> bytes(record.begin(), record.end());
    ASSERT_EQ(bytes.size(), 764u);
    // A text field starts with a length byte, followed by the characters in GBK. Four Chinese
    // characters therefore give a length of 8.
    EXPECT_EQ(ShortTextAt(bytes, 0), "电信一区");
    EXPECT_EQ(bytes[0], 8) << "GBK: two bytes a character";
    EXPECT_EQ(ShortTextAt(bytes, 31), "127.0.0.1");
    EXPECT_EQ(ShortTextAt(bytes, 62), "S2V5VGV4dA==");
    // SampleFields sets neither this "B" nor the 9 at offset 375, yet the record has to carry
    // both.
    EXPECT_EQ(ShortTextAt(bytes, 196), "B");
    // The folder was given without a delimiter, so the encoder adds a backslash.
    EXPECT_EQ(ShortTextAt(bytes, 297), "VrennResource\\");
    const struct
    {
        std::size_t offset;
        std::int32_t value;
    } integers[] = {{348, 7000}, {356, 1366}, {360, -768}, {368, 65535}};
    for (const auto& field : integers) {
        EXPECT_EQ(Int32At(bytes, field.offset), field.value) << field.offset;
    }
    const struct
    {
        std::size_t offset;
        std::uint8_t value;
    } singles[] = {{352, 1}, {353, 0}, {354, 1}, {355, 1}, {364, 1}, {372, 4}, {374, 1}, {375, 9}, {376, 0}, {632, 3}};
    for (const auto& field : singles) {
        EXPECT_EQ(bytes[field.offset], field.value) << field.offset;
    }

    // Every byte outside the fields is zero: clearing the fields leaves nothing.
    std::vector<std::uint8_t> rest = bytes;
    // Pairs of offset and size. Text sizes include the length byte, so 31 holds up to 30 bytes of
    // text, 101 up to 100 and 51 up to 50. Offset 373 is in no pair, for example, so it has to be
    // zero already. A new field in the record needs its own pair here, or the count below falls
    // short of 764.
    const std::pair<std::size_t, std::size_t> fields[] = {{0, 31},  {31, 31}, {62, 101}, {196, 101}, {297, 51},
                                                          {348, 4}, {352, 4}, {356, 8},  {364, 1},   {368, 4},
                                                          {372, 1}, {374, 3}, {632, 1}};
    for (const auto& [offset, size] : fields) {
        std::fill_n(rest.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
    }
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), 764);
}

TEST(LaunchRecord, LongTextsAreCutToTheirFieldAndAFolderKeepsItsDelimiter)
{
    TLaunchRecordFields fields = SampleFields();
    // Cut to 30 bytes, which is 15 whole characters.
    fields.ServerName = QString(20, QChar(0x533A)); // 40 bytes in GBK
    fields.ServerKey = QByteArray(150, 'k');
    fields.ResFolder = QStringLiteral("res/");
    const TLaunchRecord record = EncodeLaunchRecord(fields);
    const std::vector<std::uint8_t> bytes(record.begin(), record.end());
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[31], 9) << "the next field is untouched";
    EXPECT_EQ(bytes[62], 100);
    // The key field covers offsets 62 to 162, so 163 is the first byte behind it and would hold a
    // 'k' if all 150 were copied.
    EXPECT_EQ(bytes[163], 0);
    // A forward slash already counts as a delimiter, so no backslash is added.
    EXPECT_EQ(ShortTextAt(bytes, 297), "res/");
}

TEST(LaunchRecord, TheLaunchTextDeciphersToTheRecord)
{
    const TLaunchRecord record = EncodeLaunchRecord(SampleFields());
    const std::string text = LaunchText(record);
    // Characters of the Base64 alphabet alone mean that the text has no spaces or quotes in it.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(DecodeLaunchText(text), std::vector<std::uint8_t>(record.begin(), record.end()));
    EXPECT_NE(LaunchText(record), text) << "a fresh initialisation block every time";
}

TEST(GameEnvironment, EnvJsonCarriesEveryMemberAndLogsAllButTheSigningKey)
{
    testpaths::TempDir temp;
    // The folder needs its trailing slash, because the file name is appended to it directly.
    const QString folder = QString::fromStdString(temp.Path().string() + "/");
    QFile old(folder + QStringLiteral("env.json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));
    // Closing flushes the 4096 bytes to disk, so the writer really meets an older and longer file.
    old.close();

    // Resolution and operating mode are left unset here, but the file must still hold "1024x768"
    // and 1.
    TGameEnvironment environment;
    environment.Channel = 12;
    environment.GameMaster = 34;
    environment.ServerId = 1001;
    environment.ModList = QStringLiteral("http://127.0.0.1/模组.txt");
    environment.SignKey = QStringLiteral("secret-sign-key");
    LogCapture log;
    WriteGameEnvironment(folder, environment);

    QFile file(folder + QStringLiteral("env.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_LT(bytes.size(), 4096) << "the old content is gone";
    const QJsonObject object = DecodeEnvJsonFile(bytes);
    EXPECT_EQ(object.value(QStringLiteral("channel")).toInt(), 12);
    EXPECT_EQ(object.value(QStringLiteral("gm")).toInt(), 34);
    EXPECT_EQ(object.value(QStringLiteral("resolution")).toString(), QStringLiteral("1024x768"));
    EXPECT_EQ(object.value(QStringLiteral("serverId")).toInt(), 1001);
    EXPECT_EQ(object.value(QStringLiteral("oper_mode")).toInt(), 1);
    EXPECT_EQ(object.value(QStringLiteral("modlist")).toString(), environment.ModList);
    EXPECT_EQ(object.value(QStringLiteral("signkey")).toString(), environment.SignKey);
    // The exact count catches a member that is added to the file without a check above.
    EXPECT_EQ(object.size(), 7);
    EXPECT_TRUE(log.HasInOrder({"初始化游戏 1024*768", " Resolution 1024x768", " channel 12", " gm 34",
                                " resolution 1024x768", " serverid 1001", " modlist http://127.0.0.1/模组.txt",
                                "写入文件 " + folder.toStdString() + "env.json"}));
    EXPECT_FALSE(log.HasContaining("secret-sign-key"));
}
