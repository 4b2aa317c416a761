/*
 * Declares one image button class per launcher action. They inherit construction from
 * TuImageButton and differ only in two overrides: the class name a skin refers to them by, and
 * Click, which holds the action. A new action needs both, since a subclass that keeps its parent's
 * SkinClassName would report the wrong class.
 */
#pragma once

#include "ui/TuImageButton.h"

// The image buttons that each hand their click to one operation of the controller.

class TuStartBtton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    // This string has to match the name used in skins letter for letter, so its spelling cannot be
    // changed on its own.
    const char* SkinClassName() const override { return "TuStartBtton"; }

protected:
    void Click() override;
};

// Unlike its neighbours, it does not go through the controller: it minimizes the application's
// visible top-level windows itself, and so also works without one.
class TuMinimizeButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuMinimizeButton"; }

protected:
    void Click() override;
};

// Closes the launcher through the controller; without one, closes the form it sits on.
class TuCloseButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuCloseButton"; }

protected:
    void Click() override;
};

class TuConfigButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuConfigButton"; }

protected:
    void Click() override;
};

class TuRegisterButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuRegisterButton"; }

protected:
    void Click() override;
};

class TuChangePassButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuChangePassButton"; }

protected:
    void Click() override;
};

class TuGetBackPassButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuGetBackPassButton"; }

protected:
    void Click() override;
};

class TuRepairButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuRepairButton"; }

protected:
    void Click() override;
};

// Asks the controller to drop the resolution list; the button itself keeps no list and no chosen
// resolution.
class TuResolutionButton : public TuImageButton
{
    Q_OBJECT

public:
    using TuImageButton::TuImageButton;
    const char* SkinClassName() const override { return "TuResolutionButton"; }

protected:
    void Click() override;
};
