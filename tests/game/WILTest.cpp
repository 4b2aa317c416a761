#include "game/WIL.h"

#include "common/TestPaths.h"
#include "game/MiniResDescription.h"
#include "game/MiniTestDescription.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class WILTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        package = std::move(ParseMiniResDescription(MiniTestDescription()).package);
        ASSERT_TRUE(package);
        TWMImageLibManager::Instance().FillPartInfos(*package);
        // The libraries are opened by relative names, so the working folder moves to the temporary
        // one; the old one is kept for TearDown.
        previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(temp.Path().string()));
        QDir().mkpath(QStringLiteral("Data"));
        std::ofstream("Data/Prguse.wzl") << "x";
        std::ofstream("Data/Other.wzl") << "x";
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed: the process leaves the folder before it
        // is removed, and the part infos are cleared while the package still exists.
        QDir::setCurrent(previous);
        TWMImageLibManager::Instance().PartInfos.clear();
    }

    // Gives the error's text, or an empty string when opening succeeds. An exception of another
    // type passes through and fails the test.
    static std::string OpenFails(TWMImages& library)
    {
        try {
            library.Initialize();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    }

    testpaths::TempDir temp;
    QString previous;
    std::unique_ptr<TMiniResFilePackage> package;
};

// One library object goes through all cases, so opening Data/Other.wzl must also replace the
// PartInfo left by Data/Prguse.wzl with null.
TEST_F(WILTest, OpeningChecksTheFileAndFindsItsParts)
{
    TWMImages library;
    EXPECT_EQ(OpenFails(library), "FileName not assigned..");
    library.FileName = QStringLiteral("Data/Missing.wzl");
    EXPECT_EQ(OpenFails(library), "File not found:Data/Missing.wzl");
    library.FileName = QStringLiteral("Data/Prguse.wzl");
    EXPECT_EQ(OpenFails(library), "");
    EXPECT_EQ(library.PartInfo, package->FindImageFile(QStringLiteral("Data/Prguse.wzl")));

    // A library without a part description opens normally, except in micro-client mode.
    library.FileName = QStringLiteral("Data/Other.wzl");
    EXPECT_EQ(OpenFails(library), "");
    EXPECT_EQ(library.PartInfo, nullptr);
    library.MiniMode = true;
    EXPECT_EQ(OpenFails(library), "通过微端建立还没有找到微端信息描述 :Data/Other.wzl");
}

TEST_F(WILTest, ClosingReleasesImagesAndCountsTheBytes)
{
    const std::int64_t before = ImageMemoryBytes();
    {
        TWMImages library;
        EXPECT_EQ(library.ImageCount, -1);
        library.SetImageCount(10);
        EXPECT_EQ(ImageMemoryBytes(), before + 40);
        for (int i : {2, 5}) {
            library.Images[static_cast<std::size_t>(i)] =
                std::make_unique<TDXImage>(TDXImage{i, std::make_unique<TImageSurface>()});
            ImageMemoryBytes() += 12;
        }
        library.LoadedList = {2, 5};
        library.Finalize();
        EXPECT_EQ(ImageMemoryBytes(), before);
        EXPECT_TRUE(library.Images.empty());
        EXPECT_TRUE(library.LoadedList.empty());
        // A library that never loaded an image closes as well.
        library.Finalize();
        EXPECT_EQ(ImageMemoryBytes(), before);
    }
}

} // namespace
