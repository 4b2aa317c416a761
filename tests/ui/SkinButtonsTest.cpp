#include "core/IuApplication.h"
#include "ui/MouseEvents.h"
#include "ui/SkinBuilder.h"
#include "ui/SkinClassRegistry.h"
#include "ui/TuActionButtons.h"
#include "ui/TuCustomForm.h"
#include "ui/TuURLButton.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace skinbuilder;

namespace {

// Our interface, recorded: what the buttons called, and what they looked like meanwhile.
class RecordingApplication : public IuApplication
{
public:
    // One entry for each operation in call order; OpenURL appends its address after a space.
    std::vector<std::string> calls;
    // Runs inside the operation, while the button's click is still on the stack. Empty means no
    // hook.
    std::function<void()> during;
    // Makes each operation fail after it has been recorded.
    bool raise = false;

    void StartGame() override { Record("StartGame"); }
    void CloseLauncher() override { Record("CloseLauncher"); }
    void ShowRegister() override { Record("ShowRegister"); }
    void ShowChangePassword() override { Record("ShowChangePassword"); }
    void ShowGetBackPassword() override { Record("ShowGetBackPassword"); }
    void OpenURL(const QString& address) override { Record("OpenURL " + address.toStdString()); }
    void ShowSettings() override { Record("ShowSettings"); }
    void Repair() override { Record("Repair"); }
    void DropResolutionList() override { Record("DropResolutionList"); }

private:
    // The order matters: the call is stored first, so a test can count it even when the hook
    // releases the controller or the operation throws.
    void Record(std::string call)
    {
        calls.push_back(std::move(call));
        if (during) {
            during();
        }
        if (raise) {
            throw std::runtime_error("the operation failed");
        }
    }
};

// The registered classes whose controls are image buttons, from the registry's own list.
std::vector<std::string> RegisteredButtonClasses()
{
    std::vector<std::string> buttons;
    QWidget parent;
    for (const std::string& name : RegisteredSkinClasses()) {
        // The cast also accepts subclasses, so a button class newly added to the registry turns up
        // here without a change to this function. The tests that loop over this list then cover it
        // or complain about it.
        if (dynamic_cast<TuImageButton*>(CreateSkinControl(name, &parent)) != nullptr) {
            buttons.push_back(name);
        }
    }
    return buttons;
}

class SkinButtons : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, because the tests create their controls by
    // registered name.
    static void SetUpTestSuite() { InitSkinControls(); }

    void SetUp() override
    {
        application_ = std::make_shared<RecordingApplication>();
        // The global shares ownership with application_, so resetting one of them leaves the
        // recorder alive through the other.
        g_AppIntf = application_;
    }
    // The global outlives the fixture; without the reset, a recorder from one test would still be
    // reachable in the next.
    void TearDown() override { g_AppIntf.reset(); }

    // Creates the control through the registry, as a skin would, with form_ as its parent. The 20
    // x 20 size matches the test pictures below, so a point in the widget is also a pixel of the
    // picture.
    TuImageButton* Button(const char* className)
    {
        auto* button = dynamic_cast<TuImageButton*>(CreateSkinControl(className, &form_));
        EXPECT_NE(button, nullptr) << className;
        button->resize(20, 20);
        return button;
    }

    std::shared_ptr<RecordingApplication> application_;
    TuForm form_;
};

// Runs a table of class name and expected calls, then compares the table with the registry so that
// no button class goes untested.
TEST_F(SkinButtons, EachButtonCallsItsOperation)
{
    struct Case
    {
        const char* className;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"TuImageButton", {}},
        {"TuURLButton", {"OpenURL http://example.test/pay"}},
        {"TuStartBtton", {"StartGame"}},
        {"TuCloseButton", {"CloseLauncher"}},
        {"TuConfigButton", {"ShowSettings"}},
        {"TuRegisterButton", {"ShowRegister"}},
        {"TuChangePassButton", {"ShowChangePassword"}},
        {"TuGetBackPassButton", {"ShowGetBackPassword"}},
        {"TuRepairButton", {"Repair"}},
        {"TuResolutionButton", {"DropResolutionList"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // All cases share one recorder, so the calls of the case before must go first.
        application_->calls.clear();
        TuImageButton* button = Button(c.className);
        // Only the URL button has an address to set; the cast picks it out without a flag in the
        // table.
        if (auto* url = dynamic_cast<TuURLButton*>(button)) {
            url->SetURL(QStringLiteral("http://example.test/pay"));
        }
        button->click();
        EXPECT_EQ(application_->calls, c.calls);
        // Some buttons are disabled during their call, so this checks that none stays that way.
        EXPECT_TRUE(button->isEnabled());
    }
    // Every registered button has its case here, but the minimise button, which calls nothing (below).
    for (const std::string& name : RegisteredButtonClasses()) {
        const bool listed =
            std::any_of(std::begin(cases), std::end(cases), [&name](const Case& c) { return name == c.className; });
        EXPECT_TRUE(listed || name == "TuMinimizeButton") << name << " has no case";
    }
}

// An empty address does not suppress the call. The expected entry ends in a space because the
// recorder puts the empty address after "OpenURL ".
TEST_F(SkinButtons, UrlButtonWithoutAddressStillCallsOpenURL)
{
    Button("TuURLButton")->click();
    EXPECT_EQ(application_->calls, std::vector<std::string>{"OpenURL "});
}

TEST_F(SkinButtons, StartAndUrlButtonsAreDisabledWhileTheirCallRuns)
{
    for (const char* className : {"TuStartBtton", "TuURLButton"}) {
        SCOPED_TRACE(className);
        application_->calls.clear();
        TuImageButton* button = Button(className);
        std::vector<bool> enabledDuring;
        // The hook refers to the button and the vector of this round of the loop. It is replaced
        // in the next round before anything is clicked, so it does not run with references that
        // have ended.
        application_->during = [&] {
            enabledDuring.push_back(button->isEnabled());
            button->click(); // a second click while the first runs goes nowhere
        };
        button->click();
        // Exactly one entry is expected. Had the inner click got through, the hook would have run
        // again and added more.
        EXPECT_EQ(enabledDuring, std::vector<bool>{false});
        EXPECT_EQ(application_->calls.size(), 1u);
        EXPECT_TRUE(button->isEnabled());
    }
}

// The exception has to stop inside the click handling, and the button has to be enabled again on
// that path too.
TEST_F(SkinButtons, AButtonIsEnabledAgainWhenItsCallRaises)
{
    application_->raise = true;
    for (const char* className : {"TuStartBtton", "TuURLButton", "TuConfigButton", "TuCloseButton"}) {
        SCOPED_TRACE(className);
        TuImageButton* button = Button(className);
        EXPECT_NO_THROW(button->click());
        EXPECT_TRUE(button->isEnabled());
    }
    // The list is not cleared between rounds, and each call is recorded before it throws, so four
    // buttons leave four entries.
    EXPECT_EQ(application_->calls.size(), 4u);
}

// Covers an operation that drops the controller while it is still running, as closing down can do.
TEST_F(SkinButtons, ControllerOutlivesAReleaseDuringTheCall)
{
    // A weak pointer watches the recorder without keeping it alive, so it can show when the last
    // owner lets go.
    std::weak_ptr<RecordingApplication> watch = application_;
    // Runs inside StartGame. With no further owner, this would destroy the recorder, the hook
    // included, in the middle of its own member function.
    application_->during = [] { g_AppIntf.reset(); };
    TuImageButton* button = Button("TuStartBtton");
    application_.reset(); // only g_AppIntf holds it now
    button->click();      // the button keeps its own reference for the call
    // Expired right after the click: the button's reference lasted for the call and was not kept
    // any longer.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(button->isEnabled());
    button->click(); // no controller any more: nothing happens
}

// The fixture still holds the recorder after the global is cleared, so the empty call list can be
// checked: a button that kept a controller from elsewhere would show up in it.
TEST_F(SkinButtons, WithoutControllerOnlyTheCloseButtonActs)
{
    g_AppIntf.reset();
    form_.show();
    for (const std::string& className : RegisteredButtonClasses()) {
        // These two act on the window itself and would break the visibility check in the loop.
        if (className == "TuCloseButton" || className == "TuMinimizeButton") {
            continue; // below
        }
        SCOPED_TRACE(className);
        TuImageButton* button = Button(className.c_str());
        button->click();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(form_.isVisible());
    }
    EXPECT_TRUE(application_->calls.empty());

    // A close button on a plain widget has no form to close.
    QWidget plain;
    plain.show();
    auto* orphan = new TuCloseButton(&plain);
    orphan->click();
    EXPECT_TRUE(plain.isVisible());

    // Comes last because it hides form_, which the loop above needs visible.
    Button("TuCloseButton")->click();
    EXPECT_FALSE(form_.isVisible());
}

// Minimising is done on the window without the launcher's interface, hence the empty call list and
// the exception made for this class in the first test.
TEST_F(SkinButtons, MinimizeButtonMinimisesTheWindows)
{
    form_.show();
    Button("TuMinimizeButton")->click();
    EXPECT_TRUE(form_.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(application_->calls.empty());
}

// Columns 0 to 9 have alpha 0 and columns 10 to 19 are opaque red.
QImage LeftHalfTransparent()
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) {
            image.setPixelColor(x, y, Qt::red);
        }
    }
    return image;
}

TEST_F(SkinButtons, OnlyPaintedPixelsTakeTheMouse)
{
    TuImageButton* button = Button("TuStartBtton");
    button->SetPicture(TuImageButton::PictureState::Normal, LeftHalfTransparent());
    form_.show();
    // The first point lies in the transparent half and the second in the red half. Both get a full
    // click, so the single StartGame below can only come from one of them.
    for (QPoint point : {QPoint(3, 10), QPoint(15, 10)}) {
        SendMouse(button, QEvent::MouseButtonPress, point, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, point, Qt::LeftButton);
    }
    EXPECT_EQ(application_->calls, std::vector<std::string>{"StartGame"});
}

TEST_F(SkinButtons, StatePicturesAreDrawn)
{
    TuImageButton* button = Button("TuImageButton");
    QImage normal(20, 20, QImage::Format_ARGB32);
    normal.fill(QColor(255, 0, 0));
    // Copying takes over size and format. The fill then detaches the copy, so the picture it came
    // from keeps its colour.
    QImage down = normal;
    down.fill(QColor(0, 0, 255));
    QImage disabled = normal;
    disabled.fill(QColor(128, 128, 128));
    button->SetPicture(TuImageButton::PictureState::Normal, normal);
    button->SetPicture(TuImageButton::PictureState::Down, down);
    button->SetPicture(TuImageButton::PictureState::Disabled, disabled);
    // Renders the button anew at each call, so it shows the state at that moment.
    auto centre = [button] { return button->grab().toImage().pixelColor(10, 10); };

    EXPECT_EQ(button->CurrentState(), TuImageButton::PictureState::Normal);
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    button->setDown(true);
    EXPECT_EQ(button->CurrentState(), TuImageButton::PictureState::Down);
    EXPECT_EQ(centre(), QColor(0, 0, 255));
    // Released before disabling, so that the last check sees a disabled button that is not down as
    // well.
    button->setDown(false);
    button->setEnabled(false);
    EXPECT_EQ(button->CurrentState(), TuImageButton::PictureState::Disabled);
    EXPECT_EQ(centre(), QColor(128, 128, 128));
}

} // namespace
