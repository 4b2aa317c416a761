#pragma once

#include "skinformat/ComponentTree.h"
#include "ui/SkinValues.h"

#include <QString>
#include <QWidget>

#include <string_view>

// How a control sits in its parent when the parent changes size (the platform's Align).
enum class TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
    alCustom,
};

// What every control a skin can create has: its widget, the class name the skin knows it by, and the
// properties a skin sets on it. The control classes derive from a Qt widget and from this.
class SkinControl
{
public:
    explicit SkinControl(QWidget* widget) : widget_(widget) {}
    virtual ~SkinControl() = default;
    SkinControl(const SkinControl&) = delete;
    SkinControl& operator=(const SkinControl&) = delete;

    QWidget* Widget() const { return widget_; }
    // The exact class name ("TuStartBtton"); subclasses of a control report their own.
    virtual const char* SkinClassName() const = 0;

    // Sets one property read from a skin: first the control's own properties, then the ones every
    // control has. Returns false when the control has no such property or the value does not fit it;
    // the control is then unchanged.
    bool SetSkinProperty(std::string_view name, const ComponentValue& value);
    // Called once after all of the control's properties have been read.
    virtual void SkinLoaded() {}

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TAlign Align() const { return align_; }

protected:
    virtual bool SetOwnProperty(std::string_view name, const ComponentValue& value);

    // Shared property groups that several controls take.
    bool SetFontProperty(std::string_view name, const ComponentValue& value);
    // "Color": the background colour of the given palette role.
    bool SetColorProperty(const ComponentValue& value, QPalette::ColorRole role);
    bool SetAlignProperty(const ComponentValue& value);
    // Properties the platform's controls publish that have no meaning here (bevels, parent flags,
    // help fields, double buffering, event handlers): accepted so that they are not counted as
    // unknown, and ignored.
    static bool IsIgnoredProperty(std::string_view name, const ComponentValue& value);

    // The font colour applies to this palette role (labels: WindowText, edits: Text...).
    virtual QPalette::ColorRole FontColorRole() const { return QPalette::WindowText; }

private:
    bool SetBaseProperty(std::string_view name, const ComponentValue& value);

    QWidget* widget_;
    int tag_ = 0;
    TAlign align_ = TAlign::alNone;
};

// The skin control behind a widget, or nullptr.
SkinControl* AsSkinControl(QObject* object);
