#include "ui/SkinLoader.h"

#include "deployment/DeploymentSettings.h"
#include "skinformat/SkinClassNames.h"
#include "support/KeyTextCipher.h"
#include "ui/SkinBuilder.h"
#include "ui/SkinClassRegistry.h"
#include "ui/TuActionButtons.h"
#include "ui/TuComboboxes.h"
#include "ui/TuCustomForm.h"
#include "ui/TuImage.h"
#include "ui/TuLable.h"
#include "ui/TuProgressBar.h"
#include "ui/TuTreeView.h"
#include "ui/TuURLButton.h"
#include "ui/TuWebBrowser.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace skinbuilder;

namespace {

class SkinLoaderTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. Controls are created by class name through
    // the registry, and a name that is not in it gives null, so nothing here could load before
    // this call.
    static void SetUpTestSuite() { InitSkinControls(); }

    // Null has two meanings: no control has this object name, or the first one that has it is of
    // another class. The search ends at the first match, so a later control of the same name is
    // not considered.
    template <typename T>
    T* Find(TuCustomForm& form, const char* name)
    {
        for (SkinControl* control : form.Components()) {
            if (control->Widget()->objectName() == QLatin1String(name)) {
                return dynamic_cast<T*>(control);
            }
        }
        return nullptr;
    }
};

// The registry's own list: a class added to the product is checked here without a change to the test.
TEST_F(SkinLoaderTest, EveryRegisteredClassCreatesItsControlAndTheEditsAreNotRegistered)
{
    const std::vector<std::string> classes = RegisteredSkinClasses();
    InitSkinControls(); // a second run changes nothing
    EXPECT_EQ(RegisteredSkinClasses(), classes);
    // The skin compiler checks skins against the skin format's list: the window has exactly those.
    const auto shared = SkinClassNames();
    EXPECT_EQ(classes, std::vector<std::string>(shared.begin(), shared.end()));
    ASSERT_FALSE(classes.empty());
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TuForm"), classes.end()) << "skins name it for their root";
    QWidget parent;
    for (const auto& name : classes) {
        SkinControl* control = CreateSkinControl(name, &parent);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(std::string(control->SkinClassName()), name);
        EXPECT_EQ(control->Widget()->parent(), &parent);
    }
    for (const char* name : {"TuEdit", "TuIDEdit", "TuPWEdit", "TButton"}) {
        EXPECT_EQ(CreateSkinControl(name, &parent), nullptr) << name;
    }
}

// Builds the root form with 21 children, one for each registered class. The complete load test
// checks these names, values and their order one by one, so a change here usually needs a change
// there.
ComponentObject SkinWithEveryClass()
{
    CollectionItem readme{std::nullopt,
                          {P("FileName", Text("readme.txt")), P("Path", Text("doc")),
                           P("ZLib", ComponentValue::Bool(true)), P("Replace", ComponentValue::Bool(false))}};
    std::vector<ComponentObject> children;
    // Appends to the children by reference, so right after a call children.back() is the button
    // just made. The four pictures have different colours, which lets a test tell whether a state
    // received the picture of another one.
    auto button = [&children](const char* className, const char* name, int left) {
        children.push_back(
            Obj(className, name,
                {P("Left", Int(left)), P("Top", Int(400)), P("Width", Int(8)), P("Height", Int(6)),
                 P("Picture.Data", Picture(QColor(255, 0, 0, 128))), P("PictureHot.Data", Picture(Qt::green)),
                 P("PictureDown.Data", Picture(Qt::blue)), P("PictureDisabled.Data", Picture(Qt::gray)),
                 P("Cursor", Ident("crHandPoint")), P("Hint", Text("press me"))}));
    };
    button("TuImageButton", "btnPlain", 10);
    button("TuURLButton", "btnHome", 20);
    // Has to follow the call for btnHome directly; with another child added in between, the
    // address and its kind would land on the wrong control.
    children.back().properties.push_back(P("URL", Text("http://example.test/home")));
    children.back().properties.push_back(P("URLKind", Ident("ukHomePage")));
    button("TuStartBtton", "btnStart", 30);
    button("TuMinimizeButton", "btnMin", 40);
    button("TuCloseButton", "btnClose", 50);
    button("TuConfigButton", "btnConfig", 60);
    button("TuRegisterButton", "btnRegister", 70);
    button("TuChangePassButton", "btnChangePass", 80);
    button("TuGetBackPassButton", "btnGetBack", 90);
    children.push_back(Obj("TuWebBrowser", "web",
                           {P("Left", Int(300)), P("Top", Int(50)), P("Width", Int(400)), P("Height", Int(250)),
                            P("TabOrder", Int(3)), P("ControlData", ComponentValue::BinaryData({1, 2, 3}))}));
    // Max does not fit in 32 bits and Position is above the signed 32-bit maximum of 2147483647,
    // so both have to stay 64-bit from the stream to the control.
    children.push_back(Obj("TuCurProgressBar", "curBar",
                           {P("Left", Int(20)), P("Top", Int(420)), P("Width", Int(300)), P("Height", Int(10)),
                            P("Max", Int(5'000'000'000)), P("Position", Int(2'500'000'000)),
                            P("BackgroundColor", Int(0x202020)), P("Colors", Ident("pbcError"))}));
    children.push_back(Obj("TuAllProgressBar", "allBar",
                           {P("Left", Int(20)), P("Top", Int(435)), P("Transparent", ComponentValue::Bool(true)),
                            P("Style", Ident("pbstMarquee"))}));
    // A negative font height gives the glyph height in pixels, so -14 is expected to become a
    // pixel size of 14. The caption is wide text because its characters lie outside Latin-1.
    children.push_back(
        Obj("TuLable", "title",
            {P("Left", Int(15)), P("Top", Int(5)), P("Width", Int(200)), P("Height", Int(20)),
             P("Caption", ComponentValue::WideString(u"游戏登陆器")), P("Font.Name", Text("Tahoma")),
             P("Font.Height", Int(-14)), P("Font.Color", Ident("clYellow")),
             P("Font.Style", ComponentValue::SetOf({"fsBold"})), P("Font.Charset", Ident("GB2312_CHARSET"))}));
    children.push_back(
        Obj("TuInfLable", "status",
            {P("Left", Int(15)), P("Top", Int(440)), P("Caption", Text("ready")), P("Font.Color", Int(0x00FF00))}));
    children.push_back(
        Obj("TuImage", "background",
            {P("Left", Int(0)), P("Top", Int(0)), P("Width", Int(20)), P("Height", Int(10)), P("Tag", Int(9999)),
             P("Stretch", ComponentValue::Bool(true)), P("Picture.Data", Picture(QColor(0, 0, 255, 200), 20, 10))}));
    // A numeric colour keeps red in its lowest byte: 0x302010 is red 0x10, green 0x20, blue 0x30.
    // A font size is in points, so 9 becomes 9 * 96 / 72 = 12 pixels at 96 dots per inch.
    children.push_back(Obj("TuTreeView", "servers",
                           {P("Left", Int(20)), P("Top", Int(60)), P("Width", Int(250)), P("Height", Int(300)),
                            P("Color", Int(0x302010)), P("Font.Size", Int(9)), P("OnChange", Ident("TreeChange"))}));
    children.push_back(Obj("TuServerCombobox", "serverBox", {P("Left", Int(20)), P("Color", Ident("clBlack"))}));
    // The items stand before the index, so when properties are applied in their order, index 1
    // already has a second entry, 1024x768, to select.
    children.push_back(
        Obj("TuResolutionCombobox", "resolution",
            {P("Left", Int(600)), P("Top", Int(400)), P("Width", Int(100)), P("Height", Int(22)),
             P("Ctl3D", ComponentValue::Bool(false)), P("ButtonPicture.Data", Picture(Qt::red, 17, 20)),
             P("Items.Strings", ComponentValue::ListOf({Text("800x600"), Text("1024x768")})), P("ItemIndex", Int(1))}));
    button("TuResolutionButton", "btnResolution", 100);
    button("TuRepairButton", "btnRepair", 110);
    // TuForm is itself a registered class, so the skin needs one as a child too, besides the root.
    children.push_back(Obj("TuForm", "inner", {P("Left", Int(5)), P("Width", Int(30)), P("Height", Int(30))}));

    // The background colour and the transparent colour are both clBtnFace, which is why the test
    // can compare the two with each other instead of with a fixed colour.
    return Obj("TuForm", "MainForm",
               {P("Left", Int(0)), P("Top", Int(0)), P("ClientWidth", Int(867)), P("ClientHeight", Int(461)),
                P("Caption", ComponentValue::WideString(u"传奇登陆器")), P("Color", Ident("clBtnFace")),
                P("TransparentColor", ComponentValue::Bool(true)), P("TransparentColorValue", Ident("clBtnFace")),
                P("BorderStyle", Ident("bsNone")), P("Font.Name", Text("Tahoma")), P("Font.Height", Int(-11)),
                P("PixelsPerInch", Int(96)), P("TextHeight", Int(13)), P("OnMouseDown", Ident("FormMouseDown")),
                P("EmbeddedFiles", ComponentValue::CollectionOf({readme}))},
               std::move(children));
}

TEST_F(SkinLoaderTest, SkinWithEveryRegisteredClassLoadsCompletely)
{
    const ComponentObject skin = SkinWithEveryClass();
    TuForm form;
    auto report = LoadSkin(form, Package(skin));
    EXPECT_EQ(report.controlsCreated, static_cast<int>(skin.children.size()));
    // The skin also holds event names such as OnMouseDown and OnChange, the browser's ControlData,
    // and design values such as PixelsPerInch. Zero means that none of them counts as skipped.
    EXPECT_EQ(report.propertiesSkipped, 0);

    std::vector<std::string> skinClasses;
    for (const ComponentObject& child : skin.children) {
        skinClasses.push_back(child.className);
    }
    std::vector<std::string> classes;
    for (SkinControl* control : form.Components()) {
        classes.push_back(control->SkinClassName());
        EXPECT_EQ(control->Widget()->parentWidget(), &form);
    }
    // Compared while both lists are still in their own order: the form keeps its controls in the
    // order in which the skin lists them. The sorting below destroys that order, so this check has
    // to come first.
    EXPECT_EQ(classes, skinClasses);
    // The skin has a control of every registered class: a class added to the product needs one here.
    std::vector<std::string> registered = RegisteredSkinClasses();
    // Registration order has no meaning for the comparison, so both lists are sorted.
    std::sort(registered.begin(), registered.end());
    std::sort(skinClasses.begin(), skinClasses.end());
    // Removes only neighbouring duplicates and therefore needs the sorted list. With it the skin
    // may hold several controls of one class and still match the registry, which names each class
    // once.
    skinClasses.erase(std::unique(skinClasses.begin(), skinClasses.end()), skinClasses.end());
    EXPECT_EQ(skinClasses, registered);

    // The form's own properties.
    EXPECT_EQ(form.size(), QSize(867, 461));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("传奇登陆器"));
    EXPECT_TRUE(form.TransparentColor());
    EXPECT_EQ(form.TransparentColorValue(), form.Color());
    EXPECT_TRUE(form.Borderless());
    EXPECT_EQ(form.font().pixelSize(), 11);
    // An assertion and not an expectation, because the lines below index the first item and would
    // read past the end of an empty list.
    ASSERT_EQ(form.EmbeddedFiles().Items().size(), 1u);
    EXPECT_EQ(form.EmbeddedFiles().Items()[0].FileName, QStringLiteral("readme.txt"));
    EXPECT_EQ(form.EmbeddedFiles().Items()[0].Path, QStringLiteral("doc"));
    EXPECT_TRUE(form.EmbeddedFiles().Items()[0].ZLib);
    // Loading fills in the form but does not by itself make it ready.
    EXPECT_FALSE(form.Ready());

    // Buttons: geometry, the four pictures with their alpha, cursor, hint.
    auto* start = Find<TuStartBtton>(form, "btnStart");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->geometry(), QRect(30, 400, 8, 6));
    // The alpha of 128 has to survive encoding and loading; a picture stored without an alpha
    // channel would come back opaque.
    EXPECT_EQ(start->Picture(TuImageButton::PictureState::Normal).pixelColor(2, 2), QColor(255, 0, 0, 128));
    EXPECT_EQ(start->Picture(TuImageButton::PictureState::Hot).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(start->Picture(TuImageButton::PictureState::Down).pixelColor(0, 0), QColor(Qt::blue));
    // Only its presence is checked, unlike the other three states, whose pixels are compared.
    EXPECT_FALSE(start->Picture(TuImageButton::PictureState::Disabled).isNull());
    EXPECT_EQ(start->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(start->toolTip(), QStringLiteral("press me"));

    auto* home = Find<TuURLButton>(form, "btnHome");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->URL(), QStringLiteral("http://example.test/home"));
    EXPECT_EQ(home->URLKind(), TuURLKind::ukHomePage);

    auto* web = Find<TuWebBrowser>(form, "web");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->geometry(), QRect(300, 50, 400, 250));

    auto* curBar = Find<TuCurProgressBar>(form, "curBar");
    ASSERT_NE(curBar, nullptr);
    EXPECT_EQ(curBar->Max(), 5'000'000'000);
    EXPECT_EQ(curBar->Position(), 2'500'000'000);
    EXPECT_EQ(curBar->BackgroundColor(), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(curBar->Colors(), TuW7ProgressBar::BarColor::Error);
    // Position is half of Max, and the 300 pixels of width less one pixel at each side leave 298,
    // half of which is 149. The tolerance of one allows for rounding.
    EXPECT_NEAR(curBar->BarRect().width(), 149, 1); // half of the inner width
    auto* allBar = Find<TuAllProgressBar>(form, "allBar");
    ASSERT_NE(allBar, nullptr);
    EXPECT_TRUE(allBar->Transparent());
    EXPECT_TRUE(allBar->Marquee());

    auto* title = Find<TuLable>(form, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("游戏登陆器"));
    EXPECT_EQ(title->font().pixelSize(), 14);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // With plain text, a caption from a skin that looks like markup is shown as it is written and
    // is not interpreted.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // The label does not fill its own rectangle, so what lies behind it stays visible around the
    // letters.
    EXPECT_FALSE(title->autoFillBackground());
    auto* status = Find<TuInfLable>(form, "status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 255, 0));

    auto* background = Find<TuImage>(form, "background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Tag(), 9999);
    EXPECT_TRUE(background->HasPicture());
    EXPECT_EQ(background->PictureImage().pixelColor(5, 5), QColor(0, 0, 255, 200));

    auto* tree = Find<TuTreeView>(form, "servers");
    ASSERT_NE(tree, nullptr);
    // The tree paints its rows on the Base role, so the skin's Color has to arrive there and not
    // only in the window background.
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(tree->font().pixelSize(), 12);

    auto* resolution = Find<TuResolutionCombobox>(form, "resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_FALSE(resolution->Ctl3D());
    EXPECT_EQ(resolution->ButtonPicture().size(), QSize(17, 20));
    EXPECT_EQ(resolution->count(), 2);
    EXPECT_EQ(resolution->currentText(), QStringLiteral("1024x768"));
}

TEST_F(SkinLoaderTest, UnknownOrUnfittingPropertiesAreSkippedAndTheRestLoads)
{
    // Four properties cannot be applied: Bogus on the form, Frobnicate and the text given for Top
    // on the first label, and four bytes that are no picture on the button. Valid properties stand
    // after the bad ones, so a loader that gave up on a control too early would miss them.
    auto skin = Obj(
        "TuForm", "F", {P("Bogus", Int(1)), P("Caption", Text("form"))},
        {Obj("TuLable", "a",
             {P("Left", Int(3)), P("Frobnicate", Text("x")), P("Top", Text("not a number")),
              P("Caption", Text("first")), P("Width", Int(77))}),
         Obj("TuImageButton", "b", {P("Picture.Data", ComponentValue::BinaryData({1, 2, 3, 4})), P("Left", Int(9))}),
         Obj("TuLable", "c", {P("Caption", Text("last"))})});
    TuForm form;
    auto report = LoadSkin(form, Package(skin));
    EXPECT_EQ(report.controlsCreated, 3);
    EXPECT_EQ(report.propertiesSkipped, 4);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("form"));
    auto* a = Find<TuLable>(form, "a");
    ASSERT_NE(a, nullptr);
    // Left was applied and Top, whose value was refused, kept its default of 0.
    EXPECT_EQ(a->geometry().topLeft(), QPoint(3, 0));
    EXPECT_EQ(a->width(), 77);
    EXPECT_EQ(a->text(), QStringLiteral("first"));
    ASSERT_NE(Find<TuImageButton>(form, "b"), nullptr);
    EXPECT_EQ(Find<TuImageButton>(form, "b")->x(), 9);
    ASSERT_NE(Find<TuLable>(form, "c"), nullptr);
}

TEST_F(SkinLoaderTest, ClassesOutsideTheRegistryStopTheLoadKeepingWhatCameBefore)
{
    for (const char* editClass : {"TuEdit", "TuIDEdit", "TuPWEdit"}) {
        SCOPED_TRACE(editClass);
        // The unregistered class is the third of four children. Two controls therefore exist when
        // the load stops, and the label behind it must never appear.
        auto skin = Obj("TuForm", "F", {P("Caption", Text("before"))},
                        {Obj("TuLable", "a", {P("Caption", Text("kept"))}),
                         Obj("TuImage", "b", {P("Picture.Data", Picture(Qt::red))}),
                         Obj(editClass, "account", {P("Text", Text("x"))}), Obj("TuLable", "after", {})});
        TuForm form;
        try {
            LoadSkin(form, Package(skin));
            // Reached only when LoadSkin returns normally; without it a load that raised nothing
            // could pass unnoticed.
            ADD_FAILURE() << "loaded past an unregistered class";
        } catch (const SkinLoadError& error) {
            // The message has to name the class, so that whoever made the skin can find the
            // control.
            EXPECT_NE(std::string(error.what()).find(editClass), std::string::npos) << error.what();
        }
        EXPECT_EQ(form.windowTitle(), QStringLiteral("before"));
        ASSERT_EQ(form.Components().size(), 2);
        EXPECT_NE(Find<TuLable>(form, "a"), nullptr);
        EXPECT_NE(Find<TuImage>(form, "b"), nullptr);
        EXPECT_EQ(Find<TuLable>(form, "after"), nullptr);
        // Nothing else was left on the form.
        EXPECT_EQ(form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    }
}

TEST_F(SkinLoaderTest, NamesFromTheSkinReachMessagesWithoutControlCharacters)
{
    TuForm form;
    try {
        // The class name holds a line feed and the control name a carriage return. Copied
        // unchanged into a message, the first would split it into two lines, the second looking
        // like an entry of its own.
        LoadSkin(form, Package(Obj("TuForm", "F", {}, {Obj("TEvil\n[Vrenn] forged line", "x\r", {})})));
        ADD_FAILURE() << "loaded an unregistered class";
    } catch (const SkinLoadError& error) {
        std::string message = error.what();
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        // Just the line feed is replaced, by a question mark; the printable rest of the name stays
        // readable.
        EXPECT_NE(message.find("TEvil?[Vrenn] forged line"), std::string::npos) << message;
    }
}

TEST_F(SkinLoaderTest, DamagedPackagesRaiseAndTheFormKeepsWhatItHad)
{
    TuForm form;
    // A valid load comes first, so that each failure below meets a form that already holds a
    // control to keep.
    LoadSkin(form, Package(Obj("TuForm", "F", {P("Caption", Text("good"))}, {Obj("TuLable", "kept", {})})));
    ASSERT_EQ(form.Components().size(), 1);

    auto good = Stream(Obj("TuForm", "F", {P("Caption", Text("second"))},
                           {Obj("TuLable", "one", {}), Obj("TuLable", "two", {}),
                            Obj("TuLable", "three", {P("Caption", Text("cut here")), P("Width", Int(10))})}));
    auto compressed = DeflateZlib(good);
    // A view into good and not a copy, so good has to stay alive and unchanged until the cut
    // stream has been packed.
    auto cutStream = std::span(good).first(good.size() - 8); // inside "three"

    struct Case
    {
        // The cases share one form, so controlsAfter is a running total: 1 while nothing is added,
        // then 1 + 2 = 3 after the truncated stream. That case therefore has to come last.
        const char* label;
        Bytes package;
        int controlsAfter;
    };
    const Case cases[] = {
        {"wrong key", EncipherBytes(compressed, "11111111-2222-3333-4444-555555555555"), 1},
        {"not zlib", EncipherBytes(good, deployment::kSkinKeyText), 1},
        {"truncated package",
         [&] {
             // The package holds a label, yet the count stays at 1: a package that cannot be
             // unpacked in full creates nothing, unlike a stream that unpacks well and then ends
             // too soon.
             auto package = Package(Obj("TuForm", "F", {}, {Obj("TuLable", "x", {})}));
             package.resize(package.size() - 5);
             return package;
         }(),
         1},
        {"truncated stream", PackSkinPackage(cutStream), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(LoadSkin(form, c.package), SkinLoadError);
        EXPECT_EQ(form.Components().size(), c.controlsAfter);
        EXPECT_NE(Find<TuLable>(form, "kept"), nullptr);
    }
    // The truncated stream created the two whole labels before the damaged one, not the damaged one.
    EXPECT_NE(Find<TuLable>(form, "one"), nullptr);
    EXPECT_NE(Find<TuLable>(form, "two"), nullptr);
    EXPECT_EQ(Find<TuLable>(form, "three"), nullptr);
    // The form's own properties are read before its children, and a later failure does not take
    // them back.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("second"));
}

TEST_F(SkinLoaderTest, MutatedSkinsLoadOrRaiseButNeverCrash)
{
    // Every class but the web page (whose engine start is slow), with pictures, fonts and lists.
    auto skin = SkinWithEveryClass();
    std::erase_if(skin.children, [](const ComponentObject& child) { return child.className == "TuWebBrowser"; });
    auto stream = Stream(skin);
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 generator(7);
    for (int round = 0; round < 150; ++round) {
        // Each round starts from the undamaged stream; otherwise the damage would pile up and
        // later rounds would mostly fail near the beginning.
        auto mutated = stream;
        // Rounds overwrite 1, 2 and 3 bytes in turn, so round 0 changes one position and round 5
        // three. A position may be drawn twice or receive the value it already had.
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            mutated[generator() % mutated.size()] = static_cast<std::uint8_t>(generator());
        }
        TuForm form;
        try {
            // Takes the bare stream, so the damaged bytes reach the component reader directly
            // instead of being stopped by the package's unpacking. Only SkinLoadError is accepted;
            // another exception type would fail the test.
            LoadSkinStream(form, mutated);
        } catch (const SkinLoadError&) {
        }
        // The full skin has 21 children, and 20 remain without the web browser.
        EXPECT_LE(form.Components().size(), 20);
    }
}

TEST_F(SkinLoaderTest, AlignedControlsFollowTheForm)
{
    // The label takes its 20 pixels from the top first, and the client-aligned tree receives what
    // is left: 100 - 20 = 80 in height.
    auto skin = Obj("TuForm", "F", {P("ClientWidth", Int(200)), P("ClientHeight", Int(100))},
                    {Obj("TuLable", "top", {P("Align", Ident("alTop")), P("Height", Int(20))}),
                     Obj("TuTreeView", "rest", {P("Align", Ident("alClient"))})});
    TuForm form;
    LoadSkin(form, Package(skin));
    form.show();
    EXPECT_EQ(Find<TuLable>(form, "top")->geometry(), QRect(0, 0, 200, 20));
    EXPECT_EQ(Find<TuTreeView>(form, "rest")->geometry(), QRect(0, 20, 200, 80));
    // Only the free area grows: the tree becomes 300 wide and 150 - 20 = 130 high.
    form.resize(300, 150);
    EXPECT_EQ(Find<TuTreeView>(form, "rest")->geometry(), QRect(0, 20, 300, 130));
}

} // namespace
