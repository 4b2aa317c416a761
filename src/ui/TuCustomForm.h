#pragma once

#include "ui/SkinControl.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// One entry of a skin's list of embedded files. The list is read and kept with the form; nothing else
// in the launcher reads it.
struct TEmbeddedFileItem
{
    QString FileName;
    QString Path;
    bool ZLib = false;
    bool Replace = false;
};

class TEmbeddedFiles
{
public:
    const std::vector<TEmbeddedFileItem>& Items() const { return items_; }
    void Clear() { items_.clear(); }
    // Reads the collection value of a skin; false when the value is no collection (items keep then).
    bool Assign(const ComponentValue& value);

private:
    std::vector<TEmbeddedFileItem> items_;
};

// A skinned form: empty at creation, filled by a skin. It keeps its components (the controls a skin
// created on it) in the order they were read, its embedded file list and its Ready flag. Its free
// area moves the window when dragged.
class TuCustomForm : public QWidget, public SkinControl
{
    Q_OBJECT

public:
    explicit TuCustomForm(QWidget* parent = nullptr);
    ~TuCustomForm() override;

    const char* SkinClassName() const override { return "TuCustomForm"; }

    TEmbeddedFiles& EmbeddedFiles() { return embeddedFiles_; }
    const TEmbeddedFiles& EmbeddedFiles() const { return embeddedFiles_; }

    // False until the owner of the form has finished building it.
    bool Ready() const { return ready_; }
    void SetReady(bool ready) { ready_ = ready; }

    // The controls created on this form from a skin, in reading order (deleted ones are left out).
    QList<SkinControl*> Components() const;
    void AddComponent(SkinControl* control);
    // Re-lays the controls that have an Align, as the platform does when a form changes size.
    void RealignControls();

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TEmbeddedFiles embeddedFiles_;
    bool ready_ = false;
    std::vector<QPointer<QWidget>> components_;
};

// The form class skins name for their root: the form with the window properties a skin may set
// (caption, colour, transparent colour key, alpha blending, border style...).
class TuForm : public TuCustomForm
{
    Q_OBJECT

public:
    explicit TuForm(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuForm"; }

    QColor Color() const { return color_; }
    bool TransparentColor() const { return transparentColor_; }
    QColor TransparentColorValue() const { return transparentColorValue_; }
    bool AlphaBlend() const { return alphaBlend_; }
    int AlphaBlendValue() const { return alphaBlendValue_; }
    // bsNone: a window without frame.
    bool Borderless() const { return borderless_; }

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;

private:
    // Sets a field of the window's look to a skin's value, when the value fits it.
    template <typename Field>
    bool SetLook(Field& field, const std::optional<Field>& value);
    void ApplyWindowLook();

    QColor color_;
    bool transparentColor_ = false;
    QColor transparentColorValue_;
    bool alphaBlend_ = false;
    int alphaBlendValue_ = 255;
    bool borderless_ = false;
};
