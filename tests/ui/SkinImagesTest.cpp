// The pictures a skin may give or leave to the launcher: the server tree's image list and the resolution
// list's drop-button picture.
#include "ui/ServerTreeView.h"
#include "ui/SkinBuilder.h"
#include "ui/SkinClassRegistry.h"
#include "ui/SkinLoader.h"
#include "ui/TuComboboxes.h"
#include "ui/TuCustomForm.h"
#include "ui/TuTreeView.h"

#include <QPainter>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

using namespace skinbuilder;

namespace {

// Loads small forms from a component stream and hands the test one control out of them. The form
// belongs to the fixture, so the control stays valid after Load returns, but only until the next
// Load.
class SkinImagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitSkinControls(); }

    // Loads a form with the given children and gives the control of that name.
    template <typename T>
    T* Load(std::vector<ComponentObject> children, const char* name)
    {
        // Replaces the form of an earlier call and destroys it with its controls; pointers from
        // that call must not be used afterwards.
        form_ = std::make_unique<TuForm>();
        LoadSkinStream(*form_, Stream(Obj("TuForm", "MainForm", {P("Width", Int(400)), P("Height", Int(300))},
                                          std::move(children))));
        for (SkinControl* control : form_->Components()) {
            // Searches by object name, since the name in the skin becomes the widget's name. A
            // control of another class, or no match, gives null, which the tests assert against
            // before going on.
            if (control->Widget()->objectName() == QLatin1String(name)) {
                return dynamic_cast<T*>(control);
            }
        }
        return nullptr;
    }

    std::unique_ptr<TuForm> form_;
};

// An image list picture: cells of one colour each, side by side, `rows` rows of them.
ComponentValue ImageStrip(const std::vector<QColor>& colours, QSize cell, int rows = 1)
{
    // Rounds up so that each colour gets a cell: five colours in two rows need (5 + 2 - 1) / 2 = 3
    // columns. The one cell left over stays transparent.
    const int columns = static_cast<int>((colours.size() + rows - 1) / rows);
    QImage strip(cell.width() * columns, cell.height() * rows, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        // Fills row by row: with three columns, colour 4 goes to column 4 % 3 = 1 of row 4 / 3 =
        // 1.
        painter.fillRect(QRect(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()), cell), colours[i]);
    }
    // Painting has to end before the image is encoded.
    painter.end();
    return ComponentValue::BinaryData(MakePictureData(FileBytes(strip, "PNG")));
}

// Takes the middle from the image really delivered, which on a scaled display can be larger than
// the size asked for.
QColor CentreOf(const QIcon& icon, QSize size)
{
    const QImage image = icon.pixmap(size).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Follows the images from the skin's property to the tree control and, through the adapter, to the
// icons of single nodes.
TEST_F(SkinImagesTest, TheServerTreeTakesTheSkinsImageListForItsNodes)
{
    const QColor group(200, 40, 40);
    const QColor open(40, 200, 40);
    const QColor busy(40, 40, 200);
    // The bitmap is listed before its cell size, yet the 60 x 18 strip has to end up as three
    // images of 20 x 18.
    auto* tree = Load<TuTreeView>({Obj("TuTreeView", "Tree",
                                       {P("Images.Bitmap", ImageStrip({group, open, busy}, {20, 18})),
                                        P("Images.Width", Int(20)), P("Images.Height", Int(18)),
                                        P("Images.Masked", ComponentValue::Bool(false)), P("Images", Ident("Icons"))})},
                                  "Tree");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->SkinImages().size(), 3);
    EXPECT_EQ(tree->SkinImageSize(), QSize(20, 18));

    TServerTreeAdapter adapter(tree, {});
    EXPECT_EQ(adapter.ImageCount(), 3);
    // The adapter takes over the size of the skin's images, so that icons are not scaled.
    EXPECT_EQ(tree->iconSize(), QSize(20, 18));
    // The last argument is the index into the image list. Nodes come back as untyped handles,
    // which are the tree's own items.
    auto* groupNode = static_cast<QTreeWidgetItem*>(adapter.AddTopLevel(QStringLiteral("Group"), 0));
    // Added before the node with image 1, so that a mix-up of image index and position in the
    // group would show in the colours.
    auto* busyNode = static_cast<QTreeWidgetItem*>(adapter.AddChild(groupNode, QStringLiteral("b"), nullptr, 2));
    auto* openNode = static_cast<QTreeWidgetItem*>(adapter.AddChild(groupNode, QStringLiteral("o"), nullptr, 1));
    auto* beyond = static_cast<QTreeWidgetItem*>(adapter.AddChild(groupNode, QStringLiteral("x"), nullptr, 3));
    EXPECT_EQ(CentreOf(groupNode->icon(0), {20, 18}), group);
    EXPECT_EQ(CentreOf(openNode->icon(0), {20, 18}), open);
    EXPECT_EQ(CentreOf(busyNode->icon(0), {20, 18}), busy);
    // The launcher's fourth icon is not there: the skin's list has three.
    EXPECT_TRUE(beyond->icon(0).isNull());
}

// Checks the cutting order, the treatment of an incomplete cell, and cell sizes that are refused.
TEST_F(SkinImagesTest, ASkinImageListIsCutIntoWholeCellsRowByRow)
{
    const std::vector<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    // Two rows of three 16 x 16 cells (the default size), and a strip 8 pixels too wide: the partial
    // cell is no image.
    QImage strip(56, 32, QImage::Format_ARGB32);
    // White is none of the six colours, so a cell cut at the wrong place would stand out.
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (int i = 0; i < 6; ++i) {
        // A width of 56 holds three cells of 16 and leaves 8 pixels over; a height of 32 holds two
        // rows.
        painter.fillRect(QRect((i % 3) * 16, (i / 3) * 16, 16, 16), colours[static_cast<size_t>(i)]);
    }
    painter.end();
    auto* tree = Load<TuTreeView>(
        {Obj("TuTreeView", "Tree",
             {P("Images.Bitmap", ComponentValue::BinaryData(MakePictureData(FileBytes(strip, "PNG"))))})},
        "Tree");
    ASSERT_NE(tree, nullptr);
    // Taken by value, so the images stay usable although the loads below destroy the tree they
    // came from.
    const QList<QImage> images = tree->SkinImages();
    // Six and not eight: the 8-pixel rest of either row is dropped.
    ASSERT_EQ(images.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(images[i].size(), QSize(16, 16));
        EXPECT_EQ(images[i].pixelColor(8, 8), colours[static_cast<size_t>(i)]) << i;
    }

    // Unfitting image sizes are refused; the property is skipped, the rest of the tree loads.
    for (int size : {0, -4, 257}) {
        // Tag follows the refused property, so a Tag of 7 shows that loading went on after it. The
        // size must still be the default of 16 x 16 and not the refused value.
        auto* other =
            Load<TuTreeView>({Obj("TuTreeView", "Tree", {P("Images.Width", Int(size)), P("Tag", Int(7))})}, "Tree");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->SkinImageSize(), QSize(16, 16)) << size;
        EXPECT_EQ(other->Tag(), 7);
    }
}

// The skin names an image list but brings no bitmap for it. The name alone gives no images, so the
// adapter falls back to four icons of 16 x 16.
TEST_F(SkinImagesTest, WithoutASkinImageListTheTreeHasTheLaunchersIcons)
{
    auto* tree = Load<TuTreeView>({Obj("TuTreeView", "Tree", {P("Images", Ident("ImageList1"))})}, "Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->SkinImages().isEmpty());
    TServerTreeAdapter adapter(tree, {});
    EXPECT_EQ(adapter.ImageCount(), 4);
    EXPECT_EQ(tree->iconSize(), QSize(16, 16));
    auto* groupNode = static_cast<QTreeWidgetItem*>(adapter.AddTopLevel(QStringLiteral("Group"), 0));
    // Index 3 is valid here, whereas the three-image list of the first test leaves such a node
    // without an icon.
    auto* server = static_cast<QTreeWidgetItem*>(adapter.AddChild(groupNode, QStringLiteral("s"), nullptr, 3));
    EXPECT_FALSE(groupNode->icon(0).isNull());
    EXPECT_FALSE(server->icon(0).isNull());
    // Two different indexes must give different pictures, not one icon for all nodes.
    EXPECT_NE(groupNode->icon(0).pixmap(16, 16).toImage(), server->icon(0).pixmap(16, 16).toImage());
}

// What the combobox draws in its drop-button area, with the flat look (Ctl3D off) that shows the picture.
QImage ButtonArea(TuResolutionCombobox& box)
{
    // The button area leaves one pixel of frame above and below. Adding 2 makes that area as high
    // as the picture (19 + 2 = 21 leaves 19), so a point in the result is the same point in the
    // picture.
    box.resize(120, box.ButtonPicture().height() + 2);
    return box.grab().toImage().copy(box.ButtonRect());
}

// Compares three things: the resource file, the control's picture after loading a skin without
// one, and what is really drawn.
TEST_F(SkinImagesTest, TheResolutionListShowsTheBuiltInDropPictureWhenTheSkinGivesNone)
{
    const QImage builtIn = TuResolutionCombobox::BuiltInButtonPicture();
    ASSERT_FALSE(builtIn.isNull());
    // The launcher's resource, registered by the combobox's library.
    const QImage resource(QStringLiteral(":/launcher/dropcmd.png"));
    ASSERT_FALSE(resource.isNull());
    EXPECT_EQ(resource.size(), QSize(17, 19));
    EXPECT_EQ(builtIn.size(), resource.size());

    auto* box = Load<TuResolutionCombobox>(
        {Obj("TuResolutionCombobox", "Resolution", {P("Ctl3D", ComponentValue::Bool(false))})}, "Resolution");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ButtonPicture().size(), resource.size());
    // QImage takes the pixel format into account when comparing, so the resource is first
    // converted to the format in which the control holds its picture.
    EXPECT_EQ(box->ButtonPicture(), resource.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage shown = ButtonArea(*box);
    ASSERT_EQ(shown.size(), resource.size());
    // The picture's opaque pixels (all but its rounded corners) are drawn as they are.
    for (const QPoint point : {QPoint(8, 9), QPoint(8, 2), QPoint(0, 9), QPoint(3, 15)}) {
        EXPECT_EQ(shown.pixelColor(point), resource.pixelColor(point)) << point.x() << "," << point.y();
    }
}

// The skin's picture is 20 pixels high and the built-in one 19, so the size alone already tells
// which of them the control holds.
TEST_F(SkinImagesTest, TheResolutionListShowsTheSkinsDropPicture)
{
    auto* box = Load<TuResolutionCombobox>({Obj("TuResolutionCombobox", "Resolution",
                                                {P("Ctl3D", ComponentValue::Bool(false)),
                                                 P("ButtonPicture.Data", Picture(QColor(250, 20, 120), 17, 20))})},
                                           "Resolution");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ButtonPicture().size(), QSize(17, 20));
    const QImage shown = ButtonArea(*box);
    EXPECT_EQ(shown.pixelColor(8, 9), QColor(250, 20, 120));
    // This picture has no rounded corners, so even its first pixel must be drawn, which shows that
    // it starts at the corner of the button area.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(250, 20, 120));
}

} // namespace
