#pragma once

#include "ui/SkinControl.h"

#include <QLineEdit>

// Edit boxes of the account dialogs and, where a window wires them, of the main window. They are not
// in the registered class list, so a skin cannot create them.
class TuEdit : public QLineEdit, public SkinControl
{
    Q_OBJECT

public:
    explicit TuEdit(QWidget* parent = nullptr);
    const char* SkinClassName() const override { return "TuEdit"; }

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    QPalette::ColorRole FontColorRole() const override { return QPalette::Text; }
};

class TuIDEdit : public TuEdit
{
    Q_OBJECT

public:
    using TuEdit::TuEdit;
    const char* SkinClassName() const override { return "TuIDEdit"; }
};

// Shows every character as "*".
class TuPWEdit : public TuEdit
{
    Q_OBJECT

public:
    explicit TuPWEdit(QWidget* parent = nullptr);
    ~TuPWEdit() override;
    const char* SkinClassName() const override { return "TuPWEdit"; }
};
