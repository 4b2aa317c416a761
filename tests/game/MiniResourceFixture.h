#pragma once

#include "common/NginxServer.h"
#include "common/RandomBytes.h"
#include "common/TestPaths.h"
#include "game/DownLoaderManager.h"
#include "peers/FakeMicroClient.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace minitest {

inline constexpr auto kPatience = std::chrono::seconds(15);

QByteArray Bytes(const std::vector<std::uint8_t>& bytes);
void Write(const std::filesystem::path& path, const QByteArray& bytes);
QByteArray Read(const std::filesystem::path& path);
// An index file: a 48-byte header, then the images' offsets, 32-bit little-endian.
QByteArray IndexOf(const std::vector<std::uint32_t>& offsets);

} // namespace minitest

// Full resources cut by the operator tool and served by nginx; a game folder that lacks them; a channel
// serving two fake game clients from there.
class MiniEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString LogText() const;
    bool Noticed(const TFakeMicroClient& client, const QByteArray& name) const;

    testpaths::TempDir temp;
    NginxServer nginx;
    const QByteArray library = minitest::Bytes(RandomBytes(3000, 11));
    const QByteArray sound = minitest::Bytes(RandomBytes(5000, 12));
    const std::filesystem::path game = temp.Path() / "game";
    std::unique_ptr<TDownLoaderManager> manager;
    TFakeMicroClient first;
    TFakeMicroClient second;
};
