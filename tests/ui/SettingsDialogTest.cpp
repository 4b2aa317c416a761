/*
 * Checks where the settings dialog gets its list of screen sizes. With an X display the list comes
 * from the display modes; without one it comes from a table of common sizes limited by the screen.
 * The static helpers are tested with fixed sizes first, then the dialog is constructed under a
 * changed DISPLAY variable and its combobox is compared with what the helpers return.
 */
#include "ui/SettingsDialog.h"

#include "common/ScopedEnvironment.h"
#include "common/VirtualDisplay.h"
#include "platform/DisplayModes.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace {

QStringList Texts(const std::vector<const char*>& texts)
{
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromLatin1(text));
    }
    return list;
}

// Formats the sizes as they are, without the filtering and sorting of ResolutionTexts, so the
// result of CommonSizesUpTo can be checked by itself.
QStringList SizeTexts(const QList<QSize>& sizes)
{
    QStringList texts;
    for (const QSize& size : sizes) {
        texts.append(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }
    return texts;
}

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items.append(box.itemText(i));
    }
    return items;
}

TEST(SettingsDialogTest, WithoutDisplayModesTheCommonSizesUpToTheScreenSizeAreOffered)
{
    const struct
    {
        QSize screen;
        std::vector<const char*> expected; // the dialog's list: sorted, each size once
    } cases[] = {
        {{1280, 1024},
         {"800x600", "1024x768", "1152x864", "1280x720", "1280x768", "1280x800", "1280x960", "1280x1024"}},
        {{1920, 1080},
         {"800x600", "1024x768", "1152x864", "1280x720", "1280x768", "1280x800", "1280x960", "1280x1024", "1360x768",
          "1366x768", "1400x1050", "1440x900", "1600x900", "1680x1050", "1920x1080"}},
        {{1366, 768}, {"800x600", "1024x768", "1280x720", "1280x768", "1360x768", "1366x768"}},
        // A screen size that is no common one is offered too: the screen runs in it.
        {{1024, 600}, {"800x600", "1024x600"}},
        {{3840, 2160},
         {"800x600",   "1024x768",  "1152x864",  "1280x720",  "1280x768",  "1280x800",  "1280x960",  "1280x1024",
          "1360x768",  "1366x768",  "1400x1050", "1440x900",  "1600x900",  "1600x1200", "1680x1050", "1920x1080",
          "1920x1200", "2048x1152", "2560x1080", "2560x1440", "2560x1600", "3440x1440", "3840x2160"}},
        // Smaller than every common size: the screen's own size, which the list (widths above 640) drops.
        {{640, 480}, {"800x600", "1024x768"}},
        {{}, {"800x600", "1024x768"}},
    };
    // Width and height must both fit. For 1366x768 the size 1152x864 is left out because 864
    // exceeds 768, although its width would fit.
    for (const auto& c : cases) {
        EXPECT_EQ(TFrmSetting::ResolutionTexts(TFrmSetting::CommonSizesUpTo(c.screen)), Texts(c.expected))
            << c.screen.width() << "x" << c.screen.height();
    }
    EXPECT_EQ(SizeTexts(TFrmSetting::CommonSizesUpTo({1024, 600})), Texts({"800x600", "1024x600"}));
}

TEST(SettingsDialogTest, WithoutAnXDisplayTheListComesFromTheScreenSize)
{
    // A null value stands for no DISPLAY at all; the assertion after it makes sure that the dialog
    // really has no mode list to use.
    ScopedEnvironment noDisplay("DISPLAY", nullptr);
    ASSERT_FALSE(platform::ListDisplayModes());
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // QScreen reports its size in device-independent pixels, so it is multiplied by the ratio:
    // 800x600 at a ratio of 2 means 1600x1200.
    const QSize size = screen->size() * screen->devicePixelRatio();
    TFrmSetting dialog;
    EXPECT_EQ(Items(*dialog.cbbScreenSize), TFrmSetting::ResolutionTexts(TFrmSetting::CommonSizesUpTo(size)));
}

TEST(SettingsDialogTest, UnderXTheListIsTheDisplayModes)
{
    // A screen size that the window system of the tests (offscreen: 800x600) does not have.
    VirtualDisplay display("1280x1024x24");
    if (display.Name().empty()) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    // Declared after the display, so the variable is restored before the virtual display object is
    // destroyed.
    ScopedEnvironment environment("DISPLAY", display.Name().c_str());
    const auto modes = platform::ListDisplayModes();
    ASSERT_TRUE(modes);
    QList<QSize> sizes;
    for (const platform::DisplayMode& mode : *modes) {
        sizes.append(QSize(mode.width, mode.height));
    }
    ASSERT_TRUE(sizes.contains(QSize(1280, 1024)));
    TFrmSetting dialog;
    EXPECT_EQ(Items(*dialog.cbbScreenSize), TFrmSetting::ResolutionTexts(sizes));
    // Names one size outright, because the comparison above uses ResolutionTexts for its expected
    // value and would not notice if that dropped the size.
    EXPECT_TRUE(Items(*dialog.cbbScreenSize).contains(QStringLiteral("1280x1024")));
}

} // namespace
