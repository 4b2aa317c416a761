/*
 * Carries out the clicks of the skin's action buttons. Most pass CallApplication an operation name
 * and a lambda that calls the matching controller method; minimizing works on the windows
 * directly, and closing has a fallback of its own.
 */
#include "ui/TuActionButtons.h"

#include "ui/TuCustomForm.h"

#include <QApplication>

void TuStartBtton::Click()
{
    CallApplication(
        "StartGame", [](IuApplication& application) { application.StartGame(); }, true);
}

void TuMinimizeButton::Click()
{
    // The launcher's windows go down together, as one application.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // showMinimized also makes a window visible, so without this test hidden top-level windows
        // would turn up minimized.
        if (window->isVisible()) {
            window->showMinimized();
        }
    }
}

void TuCloseButton::Click()
{
    bool called = CallApplication("CloseLauncher", [](IuApplication& application) { application.CloseLauncher(); });
    if (called) {
        return;
    }
    // With no controller call made, the nearest enclosing TuCustomForm is closed. The walk starts
    // at the parent because the button may sit inside nested containers; if no form is found, the
    // click does nothing.
    for (QWidget* owner = parentWidget(); owner != nullptr; owner = owner->parentWidget()) {
        if (auto* form = dynamic_cast<TuCustomForm*>(owner)) {
            form->close();
            return;
        }
    }
}

void TuConfigButton::Click()
{
    CallApplication("ShowSettings", [](IuApplication& application) { application.ShowSettings(); });
}

void TuRegisterButton::Click()
{
    CallApplication("ShowRegister", [](IuApplication& application) { application.ShowRegister(); });
}

void TuChangePassButton::Click()
{
    CallApplication("ShowChangePassword", [](IuApplication& application) { application.ShowChangePassword(); });
}

void TuGetBackPassButton::Click()
{
    CallApplication("ShowGetBackPassword", [](IuApplication& application) { application.ShowGetBackPassword(); });
}

void TuRepairButton::Click()
{
    CallApplication("Repair", [](IuApplication& application) { application.Repair(); });
}

void TuResolutionButton::Click()
{
    CallApplication("DropResolutionList", [](IuApplication& application) { application.DropResolutionList(); });
}
