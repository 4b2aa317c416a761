#include "common/TestPaths.h"
#include "ui/MouseEvents.h"
#include "ui/PlatformColor.h"
#include "ui/SkinBuilder.h"
#include "ui/SkinClassRegistry.h"
#include "ui/SkinLoader.h"
#include "ui/SkinPicture.h"
#include "ui/SkinValues.h"
#include "ui/TuComboboxes.h"
#include "ui/TuCustomForm.h"
#include "ui/TuEdit.h"
#include "ui/TuImage.h"
#include "ui/TuLable.h"
#include "ui/TuTreeView.h"
#include "ui/TuWebBrowser.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <optional>

using namespace skinbuilder;

namespace {

// Joins the parts in order, which lets a case be written as prefix, length and image.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Puts a one-byte length before the text: "TBitmap" becomes 7 and then its seven characters. The
// length has to fit in that byte, so the text may have at most 255 characters.
Bytes ShortText(std::string_view text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(text.size()));
    return bytes;
}

// Writes the length as four bytes, lowest first: 300 becomes 0x2C, 1, 0, 0. The casts drop the
// higher bits, which the shifts bring down one byte at a time.
Bytes Length32(size_t n)
{
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 24)};
}

// A PNG header that claims a huge image and carries no pixels.
Bytes HugePngHeader()
{
    // Starts from a real PNG so that the header stays well formed and the claimed size is what
    // stands out.
    QImage small(1, 1, QImage::Format_ARGB32);
    small.fill(Qt::red);
    Bytes png = FileBytes(small, "PNG");
    // IHDR width and height (big-endian) at bytes 16..23, then the chunk's CRC over type and data.
    for (size_t offset : {size_t{16}, size_t{20}}) {
        png[offset] = 0x00;
        png[offset + 1] = 0x01;
        png[offset + 2] = 0x00;
        png[offset + 3] = 0x00; // 65536
    }
    // The checksum covers 4 bytes of chunk type and 13 of data, from byte 12 to byte 28, and is
    // stored right after them at byte 29. It must match the changed size, or a decoder could
    // refuse the file for a bad checksum before it looks at the size.
    uLong crc = crc32(0L, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: i = 0 shifts by 24, i = 3 by 0.
        png[29 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return png;
}

// The same kind of image may come bare, after a class name, after a length, or after both. The
// decoder has to find the image in each form and report the format of the data itself.
TEST(SkinPicture, DecodesWhateverPictureClassWroteIt)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    struct Case
    {
        const char* label;
        Bytes data;
        ImageFormat format;
    };
    Bytes png = FileBytes(image, "PNG");
    Bytes bmp = FileBytes(image, "BMP");
    Bytes jpeg = FileBytes(image, "JPG");
    const Case cases[] = {
        {"bare png", png, ImageFormat::Png},
        {"TPngImage", Concat({ShortText("TPngImage"), png}), ImageFormat::Png},
        {"TBitmap with length", Concat({ShortText("TBitmap"), Length32(bmp.size()), bmp}), ImageFormat::Bmp},
        {"length only", Concat({Length32(bmp.size()), bmp}), ImageFormat::Bmp},
        {"TJPEGImage", Concat({ShortText("TJPEGImage"), Length32(jpeg.size()), jpeg}), ImageFormat::Jpeg},
        {"TGIFImage", Concat({ShortText("TGIFImage"), TwoFrameGif()}), ImageFormat::Gif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QString error;
        auto picture = DecodeSkinPicture(c.data, &error);
        // Stops the test here on failure, because the next lines read through the optional.
        ASSERT_TRUE(picture.has_value()) << error.toStdString();
        EXPECT_EQ(picture->format, c.format);
        EXPECT_FALSE(picture->IsNull());
    }
    // Colours are compared on the PNG, which is lossless; a JPEG may come back with slightly
    // different values.
    auto decoded = DecodeSkinPicture(png);
    EXPECT_EQ(decoded->image.size(), QSize(4, 3));
    EXPECT_EQ(decoded->image.pixelColor(1, 1), QColor(10, 200, 30));
}

// Each input fails at a different point: the claimed size, the missing image signature, the
// cut-off header, and no data at all. The error text is optional, as the later calls show by
// leaving it out.
TEST(SkinPicture, RefusesWhatIsNoImageOrTooLarge)
{
    QString error;
    EXPECT_FALSE(DecodeSkinPicture(HugePngHeader(), &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
    // A known class name is not enough; what follows it must be an image too.
    EXPECT_FALSE(DecodeSkinPicture(Concat({ShortText("TPngImage"), Bytes{1, 2, 3, 4, 5, 6, 7, 8}})).has_value());
    // The signature is right and the header chunk announces 13 bytes of data, but only two of them
    // follow.
    Bytes brokenPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
    EXPECT_FALSE(DecodeSkinPicture(brokenPng).has_value());
    EXPECT_FALSE(DecodeSkinPicture({}).has_value());
}

// Platform colours keep red in the lowest byte and blue in the highest of the three, the reverse
// of the usual RGB notation. 0xB99D7F therefore means red 0x7F, green 0x9D and blue 0xB9.
TEST(PlatformColor, ConvertsColourValuesAndNames)
{
    EXPECT_EQ(ColorFromPlatform(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromPlatform(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(ColorFromPlatform(0x00FFFF), QColor(255, 255, 0));
    EXPECT_EQ(ColorFromPlatform(0xB99D7F), QColor(0x7F, 0x9D, 0xB9));
    // The name lookup ignores case.
    EXPECT_EQ(ColorFromPlatform(*PlatformColorByName("CLWHITE")), QColor(255, 255, 255));
    EXPECT_EQ(ColorFromPlatform(*PlatformColorByName("clBtnFace")), QApplication::palette().color(QPalette::Button));
    // As an unsigned 32-bit number this is 0xFF00000F: a system colour index, to be looked up in
    // the palette, and not an RGB value.
    EXPECT_EQ(ColorFromPlatform(-16777201), QApplication::palette().color(QPalette::Button)); // clBtnFace as stored
    // A known name that stands for no colour gives a value that converts to an invalid QColor. An
    // unknown name, as in the next check, gives no value at all.
    EXPECT_FALSE(ColorFromPlatform(*PlatformColorByName("clNone")).isValid());
    EXPECT_FALSE(PlatformColorByName("clChartreuse").has_value());
}

TEST(SkinValues, FontSubProperties)
{
    SkinFont font;
    // A negative height gives the character height in pixels, so -12 becomes a pixel size of 12.
    EXPECT_TRUE(ApplyFontProperty(font, "Height", Int(-12)));
    EXPECT_EQ(font.font.pixelSize(), 12);
    // Size counts points: at 96 dots per inch, 9 points are 9 * 96 / 72 = 12 pixels, the same as
    // the height set before.
    EXPECT_TRUE(ApplyFontProperty(font, "Size", Int(9)));
    EXPECT_EQ(font.font.pixelSize(), 12);
    // The set names the styles that are on; fsBold is absent, so bold must be off.
    EXPECT_TRUE(ApplyFontProperty(font, "Style", ComponentValue::SetOf({"fsItalic", "fsUnderline"})));
    EXPECT_FALSE(font.font.bold());
    EXPECT_TRUE(font.font.italic());
    EXPECT_TRUE(font.font.underline());
    EXPECT_TRUE(ApplyFontProperty(font, "Color", Int(0x0000FF)));
    EXPECT_EQ(font.color, QColor(255, 0, 0));
    EXPECT_TRUE(ApplyFontProperty(font, "Name", ComponentValue::WideString(u"宋体")));
    EXPECT_EQ(font.font.families().value(0), QStringLiteral("宋体"));
    // False means the value was not taken: here for text where a number belongs, then for an
    // unknown property name, then for a height out of range.
    EXPECT_FALSE(ApplyFontProperty(font, "Size", Text("big")));
    EXPECT_FALSE(ApplyFontProperty(font, "Weight", Int(700)));
    EXPECT_FALSE(ApplyFontProperty(font, "Height", Int(100000)));
}

// Drags by 30, 20 from several widgets and checks how far the form itself went.
TEST(WindowDrag, LabelsImagesAndTheFreeAreaMoveTheWindow)
{
    InitSkinControls();
    TuForm form;
    form.resize(300, 200);
    form.move(100, 100);
    auto* label = new TuLable(&form);
    label->setGeometry(10, 10, 50, 20);
    auto* image = new TuImage(&form);
    image->setGeometry(70, 10, 50, 20);
    auto* edit = new TuEdit(&form);
    edit->setGeometry(130, 10, 50, 20);
    form.show();

    struct Case
    {
        QWidget* source;
        Qt::MouseButton button;
        bool moves;
    };
    const Case cases[] = {
        {label, Qt::LeftButton, true}, {label, Qt::RightButton, true},   {image, Qt::LeftButton, true},
        {&form, Qt::LeftButton, true}, {label, Qt::MiddleButton, false}, {edit, Qt::LeftButton, false},
    };
    for (const auto& c : cases) {
        // Read afresh for each case, since the earlier drags have already moved the form.
        QPoint start = form.pos();
        QPoint press(5, 5);
        SendMouse(c.source, QEvent::MouseButtonPress, press, c.button);
        SendMouse(c.source, QEvent::MouseMove, press + QPoint(30, 20), c.button);
        // Once the form has moved, the same local point lies 30, 20 further on the screen. The
        // form must not follow the release, or the total would come out too large.
        SendMouse(c.source, QEvent::MouseButtonRelease, press + QPoint(30, 20), c.button);
        QApplication::processEvents();
        EXPECT_EQ(form.pos() - start, c.moves ? QPoint(30, 20) : QPoint(0, 0))
            << c.source->metaObject()->className() << " button " << c.button;
    }
}

// With Ctl3D on, the platform style draws the box and the picture stays unseen; with it off, the
// control draws a flat frame and the picture itself.
TEST(TuResolutionCombobox, FlatFrameAndDropPictureOnlyWithoutCtl3D)
{
    TuResolutionCombobox box;
    box.resize(120, 24);
    QImage arrow(17, 20, QImage::Format_ARGB32);
    arrow.fill(QColor(255, 0, 0));
    box.SetButtonPicture(arrow);
    arrow.fill(Qt::black); // the control keeps its own copy
    EXPECT_EQ(box.ButtonPicture().pixelColor(0, 0), QColor(255, 0, 0));
    // One pixel of frame stays free on the right, top and bottom: x = 120 - 17 - 1 = 102 and
    // height = 24 - 2 = 22. The width is that of the picture.
    EXPECT_EQ(box.ButtonRect(), QRect(102, 1, 17, 22));

    QImage platformDrawn = box.grab().toImage();
    EXPECT_NE(platformDrawn.pixelColor(box.ButtonRect().center()), QColor(255, 0, 0));

    box.SetCtl3D(false);
    QImage flat = box.grab().toImage();
    // Samples the left and right edges at mid height; the next but one check takes the top edge
    // and compares with fixed numbers, so a change to FrameColor is noticed as well.
    EXPECT_EQ(flat.pixelColor(0, 12), TuResolutionCombobox::FrameColor());
    EXPECT_EQ(flat.pixelColor(119, 12), TuResolutionCombobox::FrameColor());
    EXPECT_EQ(flat.pixelColor(60, 0), QColor(0x7F, 0x9D, 0xB9));
    EXPECT_EQ(flat.pixelColor(box.ButtonRect().center()), QColor(255, 0, 0));
}

TEST(TuResolutionCombobox, ToggleOpensAndClosesTheList)
{
    TuResolutionCombobox box;
    // QComboBox opens no list when it has no items.
    box.addItems({QStringLiteral("800x600"), QStringLiteral("1024x768")});
    box.show();
    box.ToggleDropDown();
    EXPECT_TRUE(box.IsDroppedDown());
    box.ToggleDropDown();
    EXPECT_FALSE(box.IsDroppedDown());
}

// The picture is 40 x 20 throughout. Centring in 100 x 50 puts it at (100 - 40) / 2 = 30 and (50 -
// 20) / 2 = 15. Stretching in proportion to 100 x 100 uses the smaller factor, 2.5, which gives
// 100 x 50, and centring then adds 25 at the top. Proportional without Stretch only shrinks: 20 x
// 20 gives 20 x 10, while 100 x 100 leaves the picture as it is.
TEST(TuImage, LayoutOptions)
{
    struct Case
    {
        bool stretch;
        bool center;
        bool proportional;
        QSize control;
        QRect expected;
    };
    const Case cases[] = {
        {false, false, false, {100, 50}, {0, 0, 40, 20}}, {false, true, false, {100, 50}, {30, 15, 40, 20}},
        {true, false, false, {100, 50}, {0, 0, 100, 50}}, {true, false, true, {100, 100}, {0, 0, 100, 50}},
        {true, true, true, {100, 100}, {0, 25, 100, 50}}, {false, false, true, {20, 20}, {0, 0, 20, 10}},
        {false, false, true, {100, 100}, {0, 0, 40, 20}},
    };
    for (const auto& c : cases) {
        TuImage image;
        image.resize(c.control);
        // Only the size of the picture enters into the expected rectangles, not its pixels.
        image.SetPicture(*DecodeSkinPicture(FileBytes(QImage(40, 20, QImage::Format_ARGB32), "PNG")));
        image.SetSkinProperty("Stretch", ComponentValue::Bool(c.stretch));
        image.SetSkinProperty("Center", ComponentValue::Bool(c.center));
        image.SetSkinProperty("Proportional", ComponentValue::Bool(c.proportional));
        EXPECT_EQ(image.DestRect(), c.expected) << c.stretch << c.center << c.proportional;
    }
}

// Loads both images through the packed skin, so the picture data passes through the stream and the
// property code and not just through SetPicture.
TEST(TuImage, AutoSizeTransparentBitmapAndAnimatedGif)
{
    InitSkinControls();
    // This format has no alpha channel, so the transparent corner checked below can only come from
    // the Transparent property. One pixel differs from the background to show that the rest of the
    // picture stays opaque.
    QImage bitmap(6, 4, QImage::Format_RGB32);
    bitmap.fill(QColor(255, 0, 255));
    bitmap.setPixelColor(2, 1, QColor(0, 128, 0));
    auto skin =
        Obj("TuForm", "F", {},
            {Obj("TuImage", "bmp",
                 {P("AutoSize", ComponentValue::Bool(true)), P("Transparent", ComponentValue::Bool(true)),
                  P("Picture.Data", ComponentValue::BinaryData(MakePictureData(FileBytes(bitmap, "BMP"))))}),
             Obj("TuImage", "gif",
                 {P("Picture.Data", ComponentValue::BinaryData(Concat({ShortText("TGIFImage"), TwoFrameGif()})))})});
    TuForm form;
    LoadSkin(form, Package(skin));
    auto components = form.Components();
    // Components come in the order of the children in the skin; the count is asserted before they
    // are indexed.
    ASSERT_EQ(components.size(), 2);
    auto* bmp = dynamic_cast<TuImage*>(components[0]);
    EXPECT_EQ(bmp->size(), QSize(6, 4));
    EXPECT_EQ(bmp->CurrentFrame().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(bmp->CurrentFrame().pixelColor(2, 1), QColor(0, 128, 0));
    auto* gif = dynamic_cast<TuImage*>(components[1]);
    // Two frames make a picture animate; the single bitmap beside it must not.
    EXPECT_TRUE(gif->IsAnimating());
    EXPECT_FALSE(bmp->IsAnimating());
}

TEST(TuTreeView, ReadOnlyFlatTreeThatCanRefuseChanges)
{
    TuTreeView tree;
    EXPECT_FALSE(tree.rootIsDecorated());
    EXPECT_TRUE(tree.isHeaderHidden());
    EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tree.frameShape(), QFrame::NoFrame);
    // The selection keeps its colour when the focus goes elsewhere, so the chosen server stays
    // easy to see.
    EXPECT_EQ(tree.palette().color(QPalette::Inactive, QPalette::Highlight),
              tree.palette().color(QPalette::Active, QPalette::Highlight));

    auto* group = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("group")});
    auto* server = new QTreeWidgetItem(group, QStringList{QStringLiteral("server")});
    // The child item has a rectangle to click only once its group is open.
    tree.expandAll();
    tree.resize(200, 200);
    tree.show();
    bool allowed = false;
    // The filter reads the local variable by reference, so the test can switch from refusing to
    // allowing without setting a new filter.
    tree.SetChangeFilter([&allowed] { return allowed; });
    std::vector<Qt::MouseButton> downs;
    QObject::connect(&tree, &TuTreeView::MouseDown,
                     [&downs](Qt::MouseButton button, QPoint) { downs.push_back(button); });
    QPoint serverPoint = tree.visualItemRect(server).center();
    // Item views take mouse events on their viewport, and visualItemRect gives its result in the
    // viewport's coordinates.
    SendMouse(tree.viewport(), QEvent::MouseButtonPress, serverPoint, Qt::LeftButton);
    SendMouse(tree.viewport(), QEvent::MouseButtonRelease, serverPoint, Qt::LeftButton);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    allowed = true;
    SendMouse(tree.viewport(), QEvent::MouseButtonPress, serverPoint, Qt::LeftButton);
    SendMouse(tree.viewport(), QEvent::MouseButtonRelease, serverPoint, Qt::LeftButton);
    ASSERT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.selectedItems().first(), server);
    // MouseDown is sent for the refused press as well as for the allowed one; the filter holds
    // back the selection, not the signal.
    EXPECT_EQ(downs.size(), 2u);
}

TEST(TuEdit, PasswordEditShowsStars)
{
    TuPWEdit password;
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    // Asks the style for the character, because that is where QLineEdit gets it; the platform's
    // own choice is often a dot.
    EXPECT_EQ(password.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &password), '*');
    EXPECT_TRUE(password.SetSkinProperty("Text", Text("secret")));
    EXPECT_EQ(password.text(), QStringLiteral("secret"));
}

// Follows one address from the time before the view exists to the finished page. The checks before
// the event loop depend on no paint event having been handled yet.
TEST(TuWebBrowser, CreatesItsViewAfterTheFirstPaintAndThenLoadsTheWaitingAddress)
{
    testpaths::TempDir dir;
    auto file = dir.Path() / "notice.html";
    // The temporary stream closes at the end of this statement, so the page is completely written
    // before the browser opens it.
    std::ofstream(file) << "<html><head><title>notice</title></head><body>hello</body></html>";

    TuWebBrowser browser;
    browser.resize(300, 200);
    browser.show();
    // A refused scheme does not become the waiting address either, so Url stays empty.
    browser.Navigate(QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(browser.Url().isEmpty());
    // Nothing has been painted yet: the engine is not started, the address waits for it.
    browser.Navigate(QString::fromStdString(file.string()));
    EXPECT_FALSE(browser.HasView());
    EXPECT_EQ(browser.Url(), QUrl::fromLocalFile(QString::fromStdString(file.string())));

    QEventLoop loop;
    // Stays false when the time limit ends the loop, so a page that never loads fails the test.
    bool finished = false;
    // With the loop as context object, the connection ends together with the loop and the lambda
    // cannot run after its locals are gone.
    QObject::connect(&browser, &TuWebBrowser::LoadFinished, &loop, [&](bool ok) {
        finished = ok;
        loop.quit();
    });
    // A limit of 60 seconds, so that a missing signal cannot hang the test run.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The first paint, the creation of the view and the load all happen in here.
    loop.exec();
    EXPECT_TRUE(browser.HasView());
    EXPECT_TRUE(finished);
    EXPECT_EQ(browser.Title(), QStringLiteral("notice"));
    EXPECT_EQ(browser.Url(), QUrl::fromLocalFile(QString::fromStdString(file.string())));
    // Once the view exists, refused schemes still never reach it.
    browser.Navigate(QStringLiteral("ftp://files.example/a"));
    // The scheme is still that of the local page, so the refused address has not replaced it.
    EXPECT_EQ(browser.Url().scheme(), QStringLiteral("file"));
}

// Offscreen (as on Wayland) the view is the engine's own, inside this process: hidden, it still goes with
// its page and renderer, and comes back on the address it showed.
TEST(TuWebBrowser, InsideTheProcessTheViewGoesWhileHiddenAndComesBackOnItsAddress)
{
    testpaths::TempDir dir;
    const auto file = dir.Path() / "notice.html";
    std::ofstream(file) << "<html><head><title>notice</title></head><body>hello</body></html>";
    QWidget window;
    window.resize(300, 200);
    auto* browser = new TuWebBrowser(&window);
    browser->resize(300, 200);
    std::optional<bool> finished;
    QObject::connect(browser, &TuWebBrowser::LoadFinished, [&finished](bool ok) { finished = ok; });
    window.show();
    browser->Navigate(QString::fromStdString(file.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 60000));
    ASSERT_TRUE(*finished);
    QPointer<QWidget> view = browser->findChild<QWidget*>();
    ASSERT_NE(view, nullptr);

    // Hidden by the launcher, not by the player: the view is gone at once.
    window.hide();
    EXPECT_FALSE(browser->HasView());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(browser->Url(), QUrl::fromLocalFile(QString::fromStdString(file.string())));

    finished.reset();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 60000));
    EXPECT_TRUE(*finished);
    EXPECT_TRUE(browser->HasView());
    EXPECT_EQ(browser->Title(), QStringLiteral("notice"));
}

} // namespace
