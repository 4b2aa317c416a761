/*
 * Checks that a component stream packed as a skin package comes back unchanged, and that bad input
 * is turned away with SkinPackageError. Packing deflates the stream and then enciphers it, and
 * unpacking undoes those steps in reverse order, so the tests build broken packages by calling the
 * single steps themselves. The picture test is separate: it lays out image bytes behind the
 * headers different writers use and checks where LocatePictureImage finds the image. It then
 * checks that MakePictureData builds two of the same layouts.
 */
#include "skinformat/SkinPackage.h"

#include "common/RandomBytes.h"
#include "deployment/DeploymentSettings.h"
#include "skinformat/ComponentSamples.h"
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/ComponentStreamWriter.h"
#include "skinformat/PictureData.h"
#include "support/KeyTextCipher.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SkinPackage, PackThenUnpackGivesTheStream)
{
    auto stream = WriteComponentStream(componentsamples::SampleForm());
    auto package = PackSkinPackage(stream);
    EXPECT_EQ(UnpackSkinPackage(package), stream);
    auto result = ReadComponentStream(UnpackSkinPackage(package));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.root, componentsamples::SampleForm());

    // The package is the zlib stream enciphered under the skin key.
    EXPECT_EQ(InflateZlib(DecipherBytes(package, deployment::kSkinKeyText), 1 << 20), stream);
}

TEST(SkinPackage, LargeStreamsCrossBlockBoundaries)
{
    // The sizes are an empty stream, exactly 32 KiB, 98311 bytes (three such blocks and 7 more)
    // and 1 MiB, so both an exact end on a block and a short last block are met.
    for (size_t size : {size_t{0}, size_t{32 * 1024}, size_t{32 * 1024 * 3 + 7}, size_t{1} << 20}) {
        SCOPED_TRACE(size);
        auto stream = RandomBytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(UnpackSkinPackage(PackSkinPackage(stream)), stream);
    }
}

TEST(SkinPackage, DamagedPackagesRaise)
{
    auto stream = WriteComponentStream(componentsamples::SampleForm());
    auto package = PackSkinPackage(stream);
    auto compressed = DeflateZlib(stream);

    auto wrongKey = EncipherBytes(compressed, "00000000-0000-0000-0000-000000000000");
    EXPECT_THROW(UnpackSkinPackage(wrongKey), SkinPackageError);

    // The random bytes are enciphered under the package's own key, so deciphering gives them back
    // intact and it is the inflating step that has to refuse them.
    EXPECT_THROW(UnpackSkinPackage(EncipherBytes(RandomBytes(500, 1), deployment::kSkinKeyText)), SkinPackageError);
    EXPECT_THROW(UnpackSkinPackage(Bytes{}), SkinPackageError);

    // Cuts fall near the start, in the middle and one byte before the end, so even a nearly whole
    // package must raise instead of giving a shortened stream. The package must hold at least 20
    // bytes, because span::first has no defined result beyond the end.
    for (size_t cut : {size_t{4}, size_t{8}, size_t{20}, package.size() / 2, package.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(UnpackSkinPackage(std::span(package).first(cut)), SkinPackageError);
    }
}

TEST(SkinPackage, InflatedSizeIsCapped)
{
    // Four MiB of zeros pack into less than 64 KiB, so the size of a package says little about the
    // memory needed to unpack it.
    Bytes zeros(4 << 20, 0);
    auto package = PackSkinPackage(zeros);
    EXPECT_LT(package.size(), 64u * 1024);
    EXPECT_THROW(UnpackSkinPackage(package, 1 << 20), SkinPackageError);
    // The limit is inclusive: a stream of exactly 4 MiB passes a limit of 4 MiB.
    EXPECT_EQ(UnpackSkinPackage(package, 4 << 20).size(), zeros.size());
}

TEST(PictureData, FindsTheImageWhateverTheWriter)
{
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2};
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 5};
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 9};
    // Twenty bytes in all. The header stores 20 as the file size and 16 as the start of the
    // pixels, both little-endian, so the image's end can be told from its own header.
    Bytes bmp = {'B', 'M', 20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6};

    auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // Puts one length byte before the text, so "TPngImage" takes 10 bytes and an image right after
    // it starts at offset 10. Text over 255 bytes would not fit the prefix.
    auto shortText = [](std::string_view text) {
        Bytes bytes(text.begin(), text.end());
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(text.size()));
        return bytes;
    };
    // A four-byte little-endian length of which only the lowest byte is filled, so it holds for
    // values up to 255.
    auto length = [](size_t n) { return Bytes{static_cast<std::uint8_t>(n), 0, 0, 0}; };

    struct Case
    {
        const char* label;
        Bytes data;
        ImageFormat format;
        size_t offset;
        size_t size;
    };
    // Offsets are the sum of the headers before the image: "TJPEGImage" takes 11 bytes and the
    // length 4, which gives 15. In the bitmap case the two bytes after the image must not count
    // towards its size. A stored length of 200 with only 20 bytes behind it gives no image at all.
    const Case cases[] = {
        {"bare png", png, ImageFormat::Png, 0, png.size()},
        {"class + png", concat({shortText("TPngImage"), png}), ImageFormat::Png, 10, png.size()},
        {"class + length + jpeg", concat({shortText("TJPEGImage"), length(jpeg.size()), jpeg}), ImageFormat::Jpeg, 15,
         jpeg.size()},
        {"length + bmp + tail", concat({length(bmp.size()), bmp, Bytes{0, 0}}), ImageFormat::Bmp, 4, bmp.size()},
        {"class + gif", concat({shortText("TGIFImage"), gif}), ImageFormat::Gif, 10, gif.size()},
        {"unknown graphic", concat({shortText("TMetafile"), Bytes{1, 2, 3, 4, 5}}), ImageFormat::Unknown, 0, 0},
        {"length past the end", concat({shortText("TBitmap"), length(200), bmp}), ImageFormat::Unknown, 0, 0},
        {"empty", {}, ImageFormat::Unknown, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto image = LocatePictureImage(c.data);
        if (c.format == ImageFormat::Unknown) {
            EXPECT_FALSE(image.has_value());
            // The image is empty here, so reading its fields below would be undefined.
            continue;
        }
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->offset, c.offset);
        EXPECT_EQ(image->size, c.size);
    }
    // The layout depends on the format: a JPEG gets a length between class name and data, a PNG
    // follows the name directly. Bytes of no known format are refused.
    EXPECT_EQ(MakePictureData(jpeg), concat({shortText("TJPEGImage"), length(jpeg.size()), jpeg}));
    EXPECT_EQ(MakePictureData(png), concat({shortText("TPngImage"), png}));
    EXPECT_THROW(MakePictureData(Bytes{1, 2, 3}), std::invalid_argument);
}

} // namespace
