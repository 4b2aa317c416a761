/*
 * Builds the launcher's main window from component trees written in code and checks what the
 * player would meet: controls, window shape, status text, server tree and dialogs. The fixture
 * makes a controller from stubbed parts. A window test usually passes its tree to Build, which
 * packs it, fills a window and hands that window to the controller. The test then drives one side,
 * by a click, an emitted signal or a controller call, and reads the outcome on the other. Window
 * and controller know each other by plain pointers, so the order in which they are made and
 * destroyed matters. The last two tests use the settings dialog alone, without the fixture.
 */
#include "ui/MainWindow.h"

#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"
#include "core/ClientApp.h"
#include "core/IuApplication.h"
#include "directory/ServerList.h"
#include "skinformat/ComponentText.h"
#include "ui/ServerTreeView.h"
#include "ui/SettingsDialog.h"
#include "ui/SkinBuilder.h"
#include "ui/SkinLoader.h"
#include "ui/SplashWindow.h"
#include "ui/TuActionButtons.h"
#include "ui/TuComboboxes.h"
#include "ui/TuImage.h"
#include "ui/TuLable.h"
#include "ui/TuProgressBar.h"
#include "ui/TuTreeView.h"
#include "ui/TuURLButton.h"
#include "ui/TuWebBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace skinbuilder;

namespace {

// A login connection that never connects: the tests must not reach any server.
class IdleConnector : public ILoginConnector
{
public:
    // Counting the calls lets a test show that a refused selection led to no connection attempt at
    // all.
    void ConnectToServer(const TLoginServer&) override { ++attempts; }
    void CloseConnection() override {}
    IuAccountRequests* AccountRequests() override { return nullptr; }
    int attempts = 0;
};

// A controller that never runs its start-up sequence, so it stays busy and never selects a server;
// its settings file goes to a private temporary folder.
class MainWindowTest : public ::testing::Test
{
protected:
    // The environment is changed before the controller is constructed, so the controller and the
    // window built later both run with the private folder in place.
    void SetUp() override
    {
        // The web page's engine refuses to run as root with its sandbox; set here as well as by the test
        // runner, so the window can be built however the suite is started.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable. If TMPDIR was not set, savedTmpDir_ stays empty, which
        // TearDown tells apart from a value that was set.
        if (const char* old = std::getenv("TMPDIR")) {
            savedTmpDir_ = old;
        }
        ::setenv("TMPDIR", temp_.Path().c_str(), 1);
        TuClientAppParts parts;
        parts.loadExeInfo = [](AExecutableStructure& record) {
            record.sTitle = "窗口测试";
            return true;
        };
        parts.serverListAddresses = [] { return ServerListAddresses{}; };
        // The raw pointer is taken before ownership moves to the caller, so the test can still
        // read the attempt count. connector_ stays null until the controller calls this factory.
        parts.createLoginConnector = [this](IStatusSink&, const TViewLink&) {
            auto connector = std::make_unique<IdleConnector>();
            connector_ = connector.get();
            return connector;
        };
        controller_ = std::make_unique<TuClientApp>(QStringLiteral("窗口测试"), std::move(parts));
    }

    void TearDown() override
    {
        // The window holds a pointer to the controller, so it goes first. Resetting an empty
        // pointer does nothing, which suits tests that never built a window or have already
        // destroyed one or both themselves. The environment is put back only after both are gone.
        window_.reset();
        controller_.reset();
        if (savedTmpDir_) {
            ::setenv("TMPDIR", savedTmpDir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // The skin is built before SetMainView, so the controller receives a window whose controls
    // already exist. A second call in the same test replaces the earlier window, and pointers
    // obtained from Find before it must not be used afterwards.
    TMainForm& Build(const ComponentObject& skin)
    {
        window_ = std::make_unique<TMainForm>(controller_.get());
        window_->Build(Package(skin));
        controller_->SetMainView(window_.get());
        return *window_;
    }

    // Looks the control up by object name in the current window. T may be a base class such as
    // QWidget, because findChild accepts derived types. The result is null when no child has both
    // the name and the type, and a test that dereferences it at once relies on its skin containing
    // the control.
    template <typename T>
    T* Find(const char* name)
    {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

    // Must stay above stateHome_: members are initialised in the order of declaration and
    // stateHome_ reads this folder's path. Destruction runs the other way, so the variable is
    // restored before the folder object goes.
    testpaths::TempDir temp_;
    std::optional<std::string> savedTmpDir_;
    // Where the settings file goes.
    ScopedEnvironment stateHome_{"XDG_STATE_HOME", temp_.Path().c_str()};
    std::unique_ptr<TuClientApp> controller_;
    // Borrowed from the connector handed out by the factory in SetUp. It must not be read once
    // that connector's owner has destroyed it.
    IdleConnector* connector_ = nullptr;
    std::unique_ptr<TMainForm> window_;
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromUtf8(text));
    }
    return list;
}

// Wraps the controls in the root component of a skin. The form's own properties come last and
// default to none, since only the tests about TransparentColor need them.
ComponentObject Form(std::vector<ComponentObject> children, std::vector<ComponentProperty> properties = {})
{
    return Obj("TuForm", "MainForm", std::move(properties), std::move(children));
}

// The address is a text value while the kind is an identifier value, so the two need different
// helpers.
ComponentObject UrlButton(const char* name, const char* url, const char* kind)
{
    return Obj("TuURLButton", name, {P("URL", Text(url)), P("URLKind", Ident(kind))});
}

// Starts at 5 in a range from 1 to 10, so none of the three values is zero and a reset to 0 can be
// seen in each.
ComponentObject Bar(const char* className, const char* name)
{
    return Obj(className, name, {P("Min", Int(1)), P("Max", Int(10)), P("Position", Int(5))});
}

// One skin holds each class with a design value that differs from the state expected after the
// build, so a control that was missed shows up as a kept caption, list item or position.
TEST_F(MainWindowTest, WiresEveryControlByItsExactClass)
{
    TMainForm& window = Build(Form({
        Obj("TuWebBrowser", "Web"),
        UrlButton("Home", "http://home.example/", "ukHomePage"),
        UrlButton("Pay", "http://pay.example/", "ukPayPage"),
        UrlButton("Contact", "http://contact.example/", "ukContactPage"),
        UrlButton("Custom", "http://custom.example/", "ukCustom"),
        Obj("TuStartBtton", "Start"),
        Obj("TuRegisterButton", "Register"),
        Obj("TuGetBackPassButton", "GetBack"),
        Obj("TuChangePassButton", "ChangePass"),
        Obj("TuConfigButton", "Config"),
        Obj("TuImageButton", "Plain"),
        Bar("TuCurProgressBar", "Current"),
        Bar("TuAllProgressBar", "All"),
        Obj("TuInfLable", "Status", {P("Caption", Text("old status"))}),
        Obj("TuLable", "Label", {P("Caption", Text("kept"))}),
        Obj("TuTreeView", "Tree"),
        Obj("TuServerCombobox", "Servers", {P("Items.Strings", ComponentValue::ListOf({Text("s1")}))}),
        Obj("TuResolutionCombobox", "Resolutions", {P("Items.Strings", ComponentValue::ListOf({Text("r1")}))}),
        Obj("TuImage", "Shown", {P("Picture.Data", Picture(Qt::red))}),
        Obj("TuImage", "Invisible", {P("Visible", ComponentValue::Bool(false)), P("Picture.Data", Picture(Qt::red))}),
    }));

    EXPECT_TRUE(window.Ready());
    EXPECT_EQ(window.size(), QSize(kMainFormWidth, kMainFormHeight));
    // The skin lists twenty controls, so the form itself is not part of the count.
    EXPECT_EQ(window.ComponentCount(), 20);
    EXPECT_EQ(window.WebPageCount(), 1);
    EXPECT_EQ(window.UrlButtonCount(), 4);
    EXPECT_EQ(window.StatusLabelCount(), 1);
    EXPECT_EQ(window.ResolutionComboboxCount(), 1);
    ASSERT_NE(window.ServerTree(), nullptr);
    // Addresses are indexed from zero in the order of the skin: Home 0, Pay 1, Contact 2, Custom
    // 3. The custom button fills none of the three controller pages checked below, so its address
    // is read from the window.
    EXPECT_EQ(window.UrlButtonAddress(3), QStringLiteral("http://custom.example/"));

    EXPECT_EQ(controller_->HomePage(), QStringLiteral("http://home.example/"));
    EXPECT_EQ(controller_->PayPage(), QStringLiteral("http://pay.example/"));
    EXPECT_EQ(controller_->ContactPage(), QStringLiteral("http://contact.example/"));

    // These four wait for a login connection, so they start disabled and follow
    // SetActionButtonsEnabled. The settings button and the plain image button need no connection
    // and are usable from the start.
    for (const char* name : {"Start", "Register", "GetBack", "ChangePass"}) {
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(Find<QWidget>("Config")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("Plain")->isEnabled());
    window.SetActionButtonsEnabled(true);
    for (const char* name : {"Start", "Register", "GetBack", "ChangePass"}) {
        EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
    }

    // The range and position from the skin are only design values: 1, 10 and 5 must all have
    // become 0.
    for (const char* name : {"Current", "All"}) {
        auto* bar = Find<TuW7ProgressBar>(name);
        EXPECT_EQ(bar->Min(), 0) << name;
        EXPECT_EQ(bar->Max(), 0) << name;
        EXPECT_EQ(bar->Position(), 0) << name;
    }
    // The status label loses its design caption while the ordinary label keeps its own, so the
    // exact class decides. Both comboboxes likewise drop the one item the skin gave them.
    EXPECT_TRUE(Find<TuInfLable>("Status")->text().isEmpty());
    EXPECT_EQ(Find<TuLable>("Label")->text(), QStringLiteral("kept"));
    EXPECT_EQ(Find<QComboBox>("Servers")->count(), 0);
    EXPECT_EQ(Find<QComboBox>("Resolutions")->count(), 0);

    // The offscreen display is true colour: the visible picture moves to the layer, the hidden one stays.
    ASSERT_TRUE(TrueColorDisplay);
    auto* shown = Find<TuImage>("Shown");
    auto* invisible = Find<TuImage>("Invisible");
    EXPECT_EQ(shown->Tag(), kLayerTag);
    EXPECT_TRUE(shown->isHidden());
    EXPECT_EQ(invisible->Tag(), 0);
    EXPECT_EQ(window.LayerImages(), QList<TuImage*>{shown});
}

// Uses the same kind of visible picture that the previous test saw moved to the layer. Here the
// form sets TransparentColor to false, so the tag stays 0 and the layer list stays empty. isHidden
// can be asked before the window is shown, because a child of a window not yet shown does not
// count as hidden.
TEST_F(MainWindowTest, PicturesStayControlsWhenTheSkinSwitchesTheColourKeyOff)
{
    Build(Form({Obj("TuImage", "Picture", {P("Picture.Data", Picture(Qt::red))})},
               {P("TransparentColor", ComponentValue::Bool(false))}));
    auto* image = Find<TuImage>("Picture");
    EXPECT_EQ(image->Tag(), 0);
    EXPECT_FALSE(image->isHidden());
    EXPECT_TRUE(window_->LayerImages().isEmpty());
}

// A picture whose left half is see-through, with one faint column at its edge, beside a label.
TEST_F(MainWindowTest, TheWindowTakesTheMouseOnlyWhereItShowsSomething)
{
    QImage half(40, 20, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    // In each row columns 0 to 18 stay at alpha 0, column 19 gets alpha 10 and columns 20 to 39
    // are opaque. The faint column checks that the shape includes a pixel with very little alpha,
    // not only solid ones.
    for (int y = 0; y < half.height(); ++y) {
        half.setPixel(19, y, qRgba(0, 0, 255, 10));
        for (int x = 20; x < half.width(); ++x) {
            half.setPixel(x, y, qRgba(0, 0, 255, 255));
        }
    }
    const auto place = [](int left, int top, int width, int height) {
        return std::vector<ComponentProperty>{P("Left", Int(left)), P("Top", Int(top)), P("Width", Int(width)),
                                              P("Height", Int(height))};
    };
    auto panel = place(100, 50, 40, 20);
    // PNG keeps the alpha channel, without which the left half could not reach the window as
    // see-through.
    panel.push_back(P("Picture.Data", ComponentValue::BinaryData(MakePictureData(FileBytes(half, "PNG")))));
    const ComponentObject skin =
        Form({Obj("TuImage", "Panel", panel), Obj("TuLable", "Label", place(300, 200, 60, 16))});

    TMainForm& window = Build(skin);
    ASSERT_EQ(window.LayerImages().size(), 1);
    const QRegion mask = window.mask();
    // The picture starts at 100,50, so window x 125 is its column 25 (opaque), 119 is column 19
    // (alpha 10) and 105 is column 5 (alpha 0). Window y 69 is its last row, 19.
    EXPECT_TRUE(mask.contains(QPoint(125, 55))) << "opaque picture pixel";
    EXPECT_TRUE(mask.contains(QPoint(119, 69))) << "faint edge pixel";
    EXPECT_FALSE(mask.contains(QPoint(105, 55))) << "see-through picture pixel";
    EXPECT_FALSE(mask.contains(QPoint(5, 5))) << "free area of the window";
    // The label counts with its whole rectangle, whether or not text covers it. At 300,200 with 60
    // by 16 pixels it spans x 300 to 359 and y 200 to 215, so 360,216 is the first point
    // diagonally outside.
    EXPECT_TRUE(mask.contains(QPoint(300, 200)));
    EXPECT_TRUE(mask.contains(QPoint(359, 215)));
    EXPECT_FALSE(mask.contains(QPoint(360, 216)));

    // A control shown, moved or hidden later takes the shape with it.
    window.show();
    auto* label = Find<TuLable>("Label");
    // The label now starts at 500,300, so 510,305 lies inside it and the old corner 300,200 is
    // free again. Events are processed before each check, so a shape update that is queued rather
    // than made at once has had its turn.
    label->move(500, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.mask().contains(QPoint(300, 200)));
    EXPECT_TRUE(window.mask().contains(QPoint(510, 305)));
    label->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.mask().contains(QPoint(510, 305)));
    label->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.mask().contains(QPoint(510, 305)));

    // The colour key switched off: the whole window is the skin's surface.
    window_.reset();
    auto opaqueForm = skin;
    opaqueForm.properties.push_back(P("TransparentColor", ComponentValue::Bool(false)));
    // QWidget::mask returns an empty region when no mask is set, and the window then takes the
    // mouse over its full rectangle.
    EXPECT_TRUE(Build(opaqueForm).mask().isEmpty());
}

TEST_F(MainWindowTest, WebPageAddressesWithoutSchemeNameFilesBesideTheLauncher)
{
    // The folder ends with a slash and is joined directly with the relative name. An address that
    // has a scheme comes back unchanged, and so does an absolute path, which gets neither the
    // folder nor a file scheme.
    uHomePath = QStringLiteral("/opt/launcher/");
    EXPECT_EQ(TMainForm::ResolvePageAddress(QStringLiteral("notice.html")),
              QStringLiteral("file:///opt/launcher/notice.html"));
    EXPECT_EQ(TMainForm::ResolvePageAddress(QStringLiteral("https://x.example/a")),
              QStringLiteral("https://x.example/a"));
    EXPECT_EQ(TMainForm::ResolvePageAddress(QStringLiteral("/srv/page.html")), QStringLiteral("/srv/page.html"));
}

// Catches what the window hands to the system's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by name, so the name and the single QUrl parameter must match
    // the "Open" string given to setUrlHandler. That lookup needs the class's meta-object, hence
    // Q_OBJECT here and the moc include at the end.
    void Open(const QUrl& url) { opened.append(url); }
};

TEST_F(MainWindowTest, OnlyWebAddressesGoToTheSystemBrowser)
{
    TMainForm& window = Build(Form({}));
    UrlRecorder recorder;
    // The unwanted schemes get a handler too. If the window let one of them through, the recorder
    // would catch it and the comparison would fail, instead of a program being started on the test
    // machine.
    const char* schemes[] = {"http", "https", "file", "ftp", "javascript", "mailto"};
    for (const char* scheme : schemes) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
    }
    for (const char* address : {"file:///usr/bin/xterm", "ftp://files.example/a", "javascript:alert(1)",
                                "mailto:a@example.com", "http://home.example/", "HTTPS://pay.example/x"}) {
        window.OpenInBrowser(QUrl(QString::fromLatin1(address)));
    }
    // Handlers are registered for the whole process and point to a local object, so they are
    // removed before the recorder goes out of scope.
    for (const char* scheme : schemes) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Two of the six addresses pass, in the order they were opened. QUrl turns the scheme into
    // lower case, so HTTPS is accepted and equals the https address here.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("http://home.example/")),
                                            QUrl(QStringLiteral("https://pay.example/x"))}));
}

// The rows carry three spellings of one group with another group between them, and two image
// numbers (9 and -1) for which no icon is expected.
TEST_F(MainWindowTest, ServerTreeGroupsServersWithImagesAndStateColours)
{
    TMainForm& window = Build(Form({Obj("TuTreeView", "Tree")}));
    TServerList& servers = controller_->ServerInfo().ServerList;
    const struct
    {
        const char* group;
        const char* name;
        int image;
        bool available;
    } rows[] = {
        {"Alpha", "a1", 1, true}, {"alpha", "a2", 2, true}, {"Beta", "b1", 9, false}, {"ALPHA", "a3", -1, true}};
    for (const auto& row : rows) {
        TServerItem* item = servers.Add();
        item->GroupName = QString::fromUtf8(row.group);
        item->DisplayName = QString::fromUtf8(row.name);
        item->ImageIndex = row.image;
        item->Available = row.available;
    }
    controller_->FillServerTree();

    auto* tree = Find<TuTreeView>("Tree");
    // Group names are compared without regard to case, so four servers give two groups, and the
    // first spelling, Alpha, becomes the title. Servers keep the order in which they were added:
    // a1, a2, a3, although b1 came before a3.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* alpha = tree->topLevelItem(0);
    QTreeWidgetItem* beta = tree->topLevelItem(1);
    EXPECT_EQ(alpha->text(0), QStringLiteral("Alpha"));
    ASSERT_EQ(alpha->childCount(), 3);
    EXPECT_EQ(alpha->child(2)->text(0), QStringLiteral("a3"));
    ASSERT_EQ(beta->childCount(), 1);
    EXPECT_TRUE(alpha->isExpanded());

    // Groups take image 0, servers their own when the list has it.
    EXPECT_FALSE(alpha->icon(0).isNull());
    EXPECT_FALSE(alpha->child(0)->icon(0).isNull());
    EXPECT_TRUE(alpha->child(2)->icon(0).isNull());
    EXPECT_TRUE(beta->child(0)->icon(0).isNull());

    // The delegate takes a model index, so the item is translated through its row and its parent's
    // index. A group has an invalid parent index, which addresses the top level.
    const auto colourOf = [tree](QTreeWidgetItem* item) {
        return TServerTreeDelegate::NodeColor(
            tree->model()->index(tree->indexFromItem(item).row(), 0, tree->indexFromItem(item).parent()));
    };
    EXPECT_EQ(colourOf(alpha), QColor(Qt::yellow));
    EXPECT_EQ(colourOf(alpha->child(0)), QColor(Qt::green));
    EXPECT_EQ(colourOf(beta->child(0)), QColor(Qt::red));
    // Item 0 is a1, the first child of Alpha. The tree is not filled again, so the new colour
    // shows that NodeColor uses the server's current state and not one stored when the tree was
    // filled.
    servers.Items(0)->Available = false;
    EXPECT_EQ(colourOf(alpha->child(0)), QColor(Qt::red));

    // The start-up sequence has not ended: the tree refuses a selection and nothing connects.
    window.ServerTree()->Select(alpha->child(0));
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_EQ(connector_->attempts, 0);
}

TEST_F(MainWindowTest, StatusLineTakesTheControllersColours)
{
    Build(Form({Obj("TuInfLable", "Status")}));
    auto* label = Find<TuInfLable>("Status");
    const struct
    {
        int kind;
        QColor colour;
    } cases[] = {{0, Qt::green}, {1, Qt::red}, {2, Qt::yellow}};
    // The kind picks the colour: 0 green, 1 red, 2 yellow. The number is also put into the text,
    // so a label that kept the previous message would fail the check.
    for (const auto& c : cases) {
        const QString text = QStringLiteral("状态 %1").arg(c.kind);
        controller_->PrintStatus(c.kind, text);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour) << c.kind;
    }
}

TEST_F(MainWindowTest, DamagedPackageStillShowsTheWindowWithWhatWasRead)
{
    const Bytes whole = Package(Form({Obj("TuInfLable", "Status"), Obj("TuTreeView", "Tree")}));
    // The first package is nine arbitrary bytes; the second is a valid package cut off at half its
    // length, so reading can begin and then fails.
    const std::vector<Bytes> packages = {Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                         Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))};
    for (const Bytes& package : packages) {
        TMainForm window;
        // LoadSkin reports the damage by throwing, while Build must take the same bytes without
        // letting an exception out and leave a ready window of the standard size. Each gets its
        // own window, so nothing from the failed load reaches the second check.
        EXPECT_THROW(LoadSkin(window, package), SkinLoadError);
        TMainForm built;
        ASSERT_NO_THROW(built.Build(package));
        built.show();
        EXPECT_TRUE(built.isVisible());
        EXPECT_TRUE(built.Ready());
        EXPECT_EQ(built.size(), QSize(kMainFormWidth, kMainFormHeight));
    }
}

TEST_F(MainWindowTest, SettingsDialogThroughTheWindowWritesOnOkOnly)
{
    TMainForm& window = Build(Form({}));
    TFrmSetting* dialog = window.SettingsDialog();
    // The list is replaced because the dialog's own entries depend on the display of the machine.
    // Index 1 is then certain to mean 1280x720.
    dialog->cbbScreenSize->clear();
    dialog->cbbScreenSize->addItems({QStringLiteral("800x600"), QStringLiteral("1280x720")});

    TClientSettings settings;
    settings.Display.FullScreen = 1;
    settings.Display.VBlank = 1;
    settings.Display.NewInterface = 1;
    settings.Display.ScreenWidth = 800;
    settings.Display.ScreenHeight = 600;
    // ExecSettingsDialog returns only with the player's answer, so the answer is queued
    // beforehand. The zero timer fires once the event loop runs, changes three controls and then
    // clicks the given button.
    const auto answerWith = [dialog](QPushButton* button) {
        QTimer::singleShot(0, dialog, [dialog, button] {
            dialog->chkVBlank->setChecked(false);
            dialog->chkWindow->setChecked(true);
            dialog->cbbScreenSize->setCurrentIndex(1);
            button->click();
        });
    };

    // BitBtn2 discards the changes: the call returns false and the settings keep their values,
    // although the same controls were changed as in the accepted round.
    answerWith(dialog->BitBtn2);
    EXPECT_FALSE(window.ExecSettingsDialog(settings));
    EXPECT_EQ(settings.Display.VBlank, 1);
    EXPECT_EQ(settings.Display.FullScreen, 1);
    EXPECT_EQ(settings.Display.ScreenWidth, 800);

    // BitBtn1 accepts. The window box is the inverse of FullScreen, so checking it turns 1 into 0,
    // and the chosen text 1280x720 is split into width and height.
    answerWith(dialog->BitBtn1);
    EXPECT_TRUE(window.ExecSettingsDialog(settings));
    EXPECT_EQ(settings.Display.VBlank, 0);
    EXPECT_EQ(settings.Display.FullScreen, 0);
    EXPECT_EQ(settings.Display.NewInterface, 0); // the classic-interface box cannot be unchecked
    EXPECT_EQ(settings.Display.ScreenWidth, 1280);
    EXPECT_EQ(settings.Display.ScreenHeight, 720);
}

// The demo skin as the run command packs it: its layer is opaque where its pictures are and transparent
// outside them (the panel's rounded corners).
TEST_F(MainWindowTest, DemoWindowGrabHasOpaqueLayerPicturesAndTransparentCorners)
{
    const std::filesystem::path skinFolder = testpaths::SourceDir() / "demo" / "skin";
    QFile file(QString::fromStdString((skinFolder / "demo.txt").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    TextParseOptions options;
    options.baseFolder = skinFolder;
    const ComponentObject skin = ParseComponentText(std::string_view(text.constData(), text.size()), options);
    TMainForm& window = Build(skin);
    ASSERT_EQ(window.LayerImages().size(), 2);
    window.show();

    // The image starts fully transparent and only the children are rendered, not the window
    // background, so an alpha of 0 afterwards means that nothing was painted at that point.
    QImage grab(window.size(), QImage::Format_ARGB32_Premultiplied);
    grab.fill(Qt::transparent);
    window.render(&grab, QPoint(), QRegion(), QWidget::DrawChildren);

    // Both points lie one pixel inside opposite corners, where the rounded panel leaves the image
    // untouched.
    EXPECT_EQ(qAlpha(grab.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(grab.pixel(window.width() - 2, window.height() - 2)), 0);
    // The panel between the tree well and the start button, and the middle of the header band.
    EXPECT_EQ(qAlpha(grab.pixel(640, 370)), 255);
    EXPECT_EQ(qAlpha(grab.pixel(430, 30)), 255);
}

// The controller as the buttons reach it, with something happening while an operation runs (the login
// connection dropping, the server list being filled), and optionally the operation raising at its end.
// It stands in g_AppIntf for the length of a test.
class ControllerDuringTheCall : public IuApplication
{
public:
    explicit ControllerDuringTheCall(TuClientApp& controller) : controller_(controller) {}

    // The global and the caller share ownership. The test keeps its pointer so that it can set
    // during and raise after the buttons already reach this object through g_AppIntf.
    static std::shared_ptr<ControllerDuringTheCall> Install(TuClientApp& controller)
    {
        auto application = std::make_shared<ControllerDuringTheCall>(controller);
        g_AppIntf = application;
        return application;
    }

    std::function<void()> during;
    bool raise = false;

    // The game start itself asks the player (no server is chosen here): only what happens meanwhile counts.
    void StartGame() override { Meanwhile(); }
    void CloseLauncher() override {}
    void ShowRegister() override {}
    void ShowChangePassword() override {}
    void ShowGetBackPassword() override {}
    // Passes the address on to the real controller first, so whatever happens meanwhile comes
    // after the opening but still before the button's call has returned.
    void OpenURL(const QString& address) override
    {
        controller_.OpenURL(address);
        Meanwhile();
    }
    void ShowSettings() override {}
    void Repair() override {}
    void DropResolutionList() override {}

private:
    // The callback runs before the exception is thrown, so a failing operation has already changed
    // the controller's state by then. An empty callback is skipped.
    void Meanwhile()
    {
        if (during) {
            during();
        }
        if (raise) {
            throw std::runtime_error("the operation failed");
        }
    }

    TuClientApp& controller_;
};

// Clears g_AppIntf when the test ends, however it ends.
struct AppIntfReset
{
    ~AppIntfReset() { g_AppIntf.reset(); }
};

// The button is disabled while its call runs and must afterwards take the controller's latest
// decision, not the state it had before the click. In the second case it is enabled, the
// connection drops during the call, and it has to end disabled.
TEST_F(MainWindowTest, TheStartButtonKeepsTheStateTheControllerLeftDuringItsCall)
{
    const AppIntfReset reset;
    auto application = ControllerDuringTheCall::Install(*controller_);
    const struct
    {
        const char* name;
        std::vector<bool> connectionDuringTheCall; // each change the controller hears of, in order
        bool raise;
        bool enabledAfter;
    } cases[] = {
        {"the controller leaves the buttons alone", {}, false, true},
        {"the login connection drops", {false}, false, false},
        {"the login connection drops and the call raises", {false}, true, false},
        {"the login connection drops and comes back", {false, true}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Form({Obj("TuStartBtton", "Start"), Obj("TuRegisterButton", "Register"),
                    Obj("TuGetBackPassButton", "GetBack"), Obj("TuChangePassButton", "ChangePass")}));
        controller_->EnableActionButtons(true); // connected
        auto* start = Find<QAbstractButton>("Start");
        std::optional<bool> startEnabledDuring;
        // The callback captures this turn's locals by reference, so it is replaced in each turn
        // before the click. The button's state is read after the connection changes, to show that
        // even a reconnect does not enable it early.
        application->during = [&] {
            for (bool connected : c.connectionDuringTheCall) {
                controller_->EnableActionButtons(connected);
            }
            startEnabledDuring = start->isEnabled();
        };
        application->raise = c.raise;

        // In the raising case the exception must be handled within the click, since nothing here
        // catches it.
        start->click();
        // While its call runs the button cannot be clicked again, whatever the controller decided meanwhile.
        EXPECT_EQ(startEnabledDuring, std::optional<bool>(false));
        EXPECT_EQ(start->isEnabled(), c.enabledAfter);
        // The other three followed the controller at once and keep its last word.
        const bool connectedAfter = c.connectionDuringTheCall.empty() || c.connectionDuringTheCall.back();
        for (const char* name : {"Register", "GetBack", "ChangePass"}) {
            EXPECT_EQ(Find<QWidget>(name)->isEnabled(), connectedAfter) << name;
        }
        // Once the call is over the controller's word takes effect at once again.
        controller_->EnableActionButtons(!c.enabledAfter);
        EXPECT_EQ(start->isEnabled(), !c.enabledAfter);
    }
}

// With an empty address the button starts enabled, the refill during the click disables it, and it
// must stay disabled when the call returns. With notice.html the same refill leaves it enabled.
TEST_F(MainWindowTest, AnAddressButtonKeepsTheStateTheServerListGaveItDuringItsCall)
{
    const AppIntfReset reset;
    auto application = ControllerDuringTheCall::Install(*controller_);
    // Filling the server tree enables an address button exactly when it has an address.
    application->during = [this] { controller_->FillServerTree(); };
    const struct
    {
        const char* address;
        bool enabledAfter;
    } cases[] = {
        {"", false},
        // Not a web address, so that nothing goes to the system's browser.
        {"notice.html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Build(Form({Obj("TuURLButton", "Page", {P("URL", Text(c.address))})}));
        auto* button = Find<TuURLButton>("Page");
        // A disabled button ignores click(), so the callback would never run and the later check
        // would prove nothing.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(button->isEnabled(), c.enabledAfter);
    }
}

TEST_F(MainWindowTest, AWindowThatOutlivesItsControllerReportsToNobody)
{
    TMainForm& window = Build(Form(
        {Obj("TuTreeView", "Tree"), Obj("TuServerCombobox", "Servers"), Obj("TuResolutionCombobox", "Resolutions")}));
    auto* resolutions = Find<TuResolutionCombobox>("Resolutions");
    // The items are added by hand because the build leaves these lists empty; index 0 must exist
    // for the signals below.
    resolutions->addItem(QStringLiteral("800x600"));
    auto* servers = Find<TuServerCombobox>("Servers");
    servers->addItem(QStringLiteral("s1"));
    auto* tree = Find<TuTreeView>("Tree");
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("node")}));

    // As at shut-down: the controller goes first.
    controller_.reset();
    // Emitting the signals directly stands for the player's choices. Each handler has to cope with
    // the missing controller. The selection that a busy controller refuses in the server tree test
    // goes through here.
    emit resolutions->activated(0);
    emit servers->activated(0);
    emit tree->MouseDown(Qt::LeftButton, QPoint(1, 1));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(tree->topLevelItem(0)->isSelected()) << "without a controller nothing refuses the change";
    EXPECT_NE(window.ServerTree(), nullptr);
    // Destroying the window is part of the test: it too must work after the controller has gone.
    window_.reset();
}

TEST_F(MainWindowTest, TheSplashRoleMakesTheWindowForItsController)
{
    // The splash object makes the window and registers it with the controller, so the fixture's
    // Build is not used. window_ stays empty, and the label is looked up on the window itself
    // instead of through Find.
    TSplashForm_Login_VrennZ4 splash(QStringLiteral("标题"), controller_.get());
    splash.CreateMainForm(Package(Form({Obj("TuInfLable", "Status")})));
    TMainForm* window = splash.MainForm();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller_->MainView(), window);
    controller_->PrintStatus(0, QStringLiteral("状态"));
    EXPECT_EQ(window->findChild<TuInfLable*>(QStringLiteral("Status"))->text(), QStringLiteral("状态"));

    // The game session hides the window while micro-clients play and shows it again.
    window->HideWindow();
    EXPECT_FALSE(window->isVisible());
    window->ShowWindow();
    EXPECT_TRUE(window->isVisible());
}

TEST(SettingsDialogTest, ResolutionListFromDisplayModes)
{
    const struct
    {
        const char* name;
        QList<QSize> modes;
        std::initializer_list<const char*> expected;
    } cases[] = {
        {"only small modes", {{640, 480}, {320, 200}}, {"800x600", "1024x768"}},
        {"no modes", {}, {"800x600", "1024x768"}},
        {"duplicates and order",
         {{1920, 1080}, {800, 600}, {1920, 1080}, {1280, 1024}, {1280, 720}, {640, 480}},
         {"800x600", "1280x720", "1280x1024", "1920x1080"}},
    };
    // Sizes no wider than 640 are dropped, repeats are merged and the rest is sorted by width,
    // then height. In the last case 640x480 goes, 1920x1080 appears once and 1280x720 comes before
    // 1280x1024. If nothing is left, 800x600 and 1024x768 are offered.
    for (const auto& c : cases) {
        EXPECT_EQ(TFrmSetting::ResolutionTexts(c.modes), Texts(c.expected)) << c.name;
    }
}

TEST(SettingsDialogTest, LoadSelectsTheCurrentSizeOrAFallback)
{
    const struct
    {
        std::initializer_list<const char*> items;
        const char* expected;
    } cases[] = {
        {{"800x600", "1024x768", "1280x720"}, "1280x720"},
        {{"800x600", "1024x768"}, "1024x768"},
        {{"800x600", "1600x900"}, "800x600"},
    };
    // The wanted size is 1280x720 each time. The first list has it; the second does not and falls
    // back to 1024x768; the third lacks that as well and ends at 800x600.
    for (const auto& c : cases) {
        TFrmSetting dialog;
        dialog.cbbScreenSize->clear();
        dialog.cbbScreenSize->addItems(Texts(c.items));
        ClientDisplayOptions options;
        options.ScreenWidth = 1280;
        options.ScreenHeight = 720;
        options.FullScreen = 1;
        options.VBlank = 0;
        options.Do3D = 1;
        // The options must be set first, because LoadFromSettings takes no argument and fills the
        // controls from them. FullScreen 1 leaves the window box unchecked.
        dialog.SetOptions(&options);
        dialog.LoadFromSettings();
        EXPECT_EQ(dialog.cbbScreenSize->currentText(), QString::fromUtf8(c.expected));
        EXPECT_FALSE(dialog.chkWindow->isChecked());
        EXPECT_FALSE(dialog.chkVBlank->isChecked());
        EXPECT_TRUE(dialog.chk3D->isChecked());
        EXPECT_FALSE(dialog.chkMainI->isEnabled());
    }
}

} // namespace

#include "MainWindowTest.moc"
