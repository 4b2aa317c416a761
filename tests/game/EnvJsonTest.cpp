/*
 * Checks the encoded form of env.json and the function that writes it to disk. EncodeEnvJson puts
 * a sign text before the XXTEA ciphertext of the JSON, and Decipher undoes both steps so that the
 * tests can compare the original text. The writer tests then compare the file on disk with the
 * encoder's result, and check the log and the error for a folder that does not exist.
 */
#include "game/EnvJson.h"

#include "common/LogCapture.h"
#include "common/TestPaths.h"
#include "deployment/DeploymentSettings.h"
#include "support/Xxtea.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <span>

namespace {

// EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A file that can't
// be opened marks the test as failed and reads as empty.
QByteArray ReadAll(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// What the game client does: strip the sign text and decipher the rest under the env key text.
QString Decipher(const QByteArray& bytes)
{
    const auto sign =
        QByteArray(deployment::kEnvSignText.data(), static_cast<qsizetype>(deployment::kEnvSignText.size()));
    EXPECT_TRUE(bytes.startsWith(sign));
    const auto body = bytes.mid(sign.size());
    const auto plain = XxteaDecrypt(std::span(reinterpret_cast<const std::uint8_t*>(body.constData()), body.size()),
                                    std::span(reinterpret_cast<const std::uint8_t*>(deployment::kEnvKeyText.data()),
                                              deployment::kEnvKeyText.size()));
    return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
}

} // namespace

// The ciphertext holds whole words plus the length word: 5 bytes of JSON give 12, the file 8 more.
TEST(EnvJsonTest, FileIsSignTextAndWholeCipherWords)
{
    struct Case
    {
        QString json;
        qsizetype fileSize;
    };
    // The sizes sit around a word boundary: 8 bytes of JSON fill two words, giving 8 + 4 + 8 = 20,
    // while 9 bytes are padded to 12 and give 24. "{"a"}" is not valid JSON, which shows that the
    // encoder takes the text as it is.
    for (const auto& [json, fileSize] :
         {Case{QStringLiteral("{\"a\"}"), 20}, Case{QStringLiteral("{}"), 16}, Case{QStringLiteral("{\"ab\":1}"), 20},
          Case{QStringLiteral("{\"abc\":1}"), 24}}) {
        const auto bytes = EncodeEnvJson(json);
        EXPECT_EQ(bytes.size(), fileSize) << json.toStdString();
        EXPECT_EQ(Decipher(bytes), json);
    }
}

// QJsonObject sorts its keys, so "gm" comes first although it was inserted last.
TEST(EnvJsonTest, CompactTextKeepsNonAsciiCharacters)
{
    QJsonObject object;
    object[QStringLiteral("modlist")] = QStringLiteral("模组 1");
    object[QStringLiteral("gm")] = 7;
    EXPECT_EQ(CompactJsonText(object), QStringLiteral("{\"gm\":7,\"modlist\":\"模组 1\"}"));
}

// An older, longer env.json is replaced whole; the log names the file and the length, not the content.
TEST(EnvJsonTest, WriterReplacesOldFileWithoutLoggingContent)
{
    testpaths::TempDir folder;
    const auto path = folder.Path() / "env.json";
    // The temporary stream closes at the end of this statement, so the 300 bytes are on disk
    // before the writer runs.
    std::ofstream(path) << std::string(300, 'x');
    const auto json = QStringLiteral("{\"signkey\":\"secret-sign\"}");

    LogCapture log;
    WriteEnvJson(QString::fromStdString(path.string()), json);
    const auto bytes = ReadAll(path);
    EXPECT_EQ(bytes, EncodeEnvJson(json));
    EXPECT_EQ(Decipher(bytes), json);
    // The logged number is one less than the ciphertext length: 25 bytes of JSON give 28 + 4 = 32
    // bytes, logged as "Encrypt(31)".
    const auto cipherLength = bytes.size() - static_cast<qsizetype>(deployment::kEnvSignText.size());
    EXPECT_TRUE(log.HasInOrder({"写入文件 " + path.string(), "Encrypt(" + std::to_string(cipherLength - 1) + ")"}));
    EXPECT_FALSE(log.HasContaining("secret-sign"));
    EXPECT_FALSE(log.HasContaining(std::string(deployment::kEnvKeyText)));
    // A single directory entry shows that the writer leaves no helper file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(EnvJsonTest, UnwritableFolderThrowsNamingTheFile)
{
    testpaths::TempDir folder;
    const auto path = folder.Path() / "missing" / "env.json";
    try {
        WriteEnvJson(QString::fromStdString(path.string()), QStringLiteral("{}"));
        // Reached when nothing was thrown, which means that the writer made the missing folder or
        // hid the failure.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("env.json"), std::string::npos) << error.what();
    }
}
