#include "ui/TuCustomForm.h"

#include "ui/WindowDrag.h"

#include <QMouseEvent>

bool TEmbeddedFiles::Assign(const ComponentValue& value)
{
    if (value.type != ValueType::Collection) {
        return false;
    }
    items_.clear();
    for (const auto& item : std::get<std::vector<CollectionItem>>(value.data)) {
        TEmbeddedFileItem file;
        for (const auto& property : item.properties) {
            if (SameName(property.name, "FileName")) {
                file.FileName = SkinText(property.value).value_or(QString());
            } else if (SameName(property.name, "Path")) {
                file.Path = SkinText(property.value).value_or(QString());
            } else if (SameName(property.name, "ZLib")) {
                file.ZLib = SkinBool(property.value).value_or(false);
            } else if (SameName(property.name, "Replace")) {
                file.Replace = SkinBool(property.value).value_or(false);
            }
        }
        items_.push_back(file);
    }
    return true;
}

TuCustomForm::TuCustomForm(QWidget* parent) : QWidget(parent), SkinControl(this) {}

TuCustomForm::~TuCustomForm() = default;

QList<SkinControl*> TuCustomForm::Components() const
{
    QList<SkinControl*> controls;
    for (const auto& widget : components_) {
        if (widget) {
            controls.append(AsSkinControl(widget.data()));
        }
    }
    return controls;
}

void TuCustomForm::AddComponent(SkinControl* control)
{
    components_.emplace_back(control->Widget());
}

void TuCustomForm::RealignControls()
{
    // The platform's order: top, bottom, left, right, then client, each in reading order, every one
    // taking its place from the room the earlier ones left.
    QRect room = rect();
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (SkinControl* control : Components()) {
            QWidget* widget = control->Widget();
            if (control->Align() != pass || widget->parentWidget() != this || widget->isHidden()) {
                continue;
            }
            QRect place = widget->geometry();
            switch (pass) {
            case TAlign::alTop:
                place = QRect(room.left(), room.top(), room.width(), place.height());
                room.setTop(place.bottom() + 1);
                break;
            case TAlign::alBottom:
                place = QRect(room.left(), room.bottom() - place.height() + 1, room.width(), place.height());
                room.setBottom(place.top() - 1);
                break;
            case TAlign::alLeft:
                place = QRect(room.left(), room.top(), place.width(), room.height());
                room.setLeft(place.right() + 1);
                break;
            case TAlign::alRight:
                place = QRect(room.right() - place.width() + 1, room.top(), place.width(), room.height());
                room.setRight(place.left() - 1);
                break;
            default:
                place = room;
                break;
            }
            widget->setGeometry(place);
        }
    }
}

bool TuCustomForm::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SameName(name, "EmbeddedFiles")) {
        return embeddedFiles_.Assign(value);
    }
    return false;
}

void TuCustomForm::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    StartWindowDrag(this, event);
}

void TuCustomForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RealignControls();
}

TuForm::TuForm(QWidget* parent) : TuCustomForm(parent) {}

bool TuForm::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (TuCustomForm::SetOwnProperty(name, value) || SetFontProperty(name, value)) {
        return true;
    }
    if (SameName(name, "Caption")) {
        auto text = SkinText(value);
        if (!text || value.type == ValueType::Ident) {
            return false;
        }
        setWindowTitle(*text);
        return true;
    }
    if (SameName(name, "ClientWidth") || SameName(name, "ClientHeight")) {
        auto number = SkinInt(value);
        if (!number || *number < 0 || *number > 100000) {
            return false;
        }
        if (SameName(name, "ClientWidth")) {
            resize(*number, height());
        } else {
            resize(width(), *number);
        }
        return true;
    }
    if (SameName(name, "Color") || SameName(name, "TransparentColorValue")) {
        auto color = SkinColor(value);
        if (!color) {
            return false;
        }
        (SameName(name, "Color") ? color_ : transparentColorValue_) = *color;
        ApplyWindowLook();
        return true;
    }
    if (SameName(name, "TransparentColor") || SameName(name, "AlphaBlend")) {
        auto flag = SkinBool(value);
        if (!flag) {
            return false;
        }
        (SameName(name, "TransparentColor") ? transparentColor_ : alphaBlend_) = *flag;
        ApplyWindowLook();
        return true;
    }
    if (SameName(name, "AlphaBlendValue")) {
        auto number = SkinInt(value);
        if (!number || *number < 0 || *number > 255) {
            return false;
        }
        alphaBlendValue_ = *number;
        ApplyWindowLook();
        return true;
    }
    if (SameName(name, "BorderStyle")) {
        auto style = SkinIdent(value);
        if (!style) {
            return false;
        }
        borderless_ = style->compare(QLatin1String("bsNone"), Qt::CaseInsensitive) == 0;
        if (isWindow()) {
            setWindowFlag(Qt::FramelessWindowHint, borderless_);
        }
        return true;
    }
    // Layout and design-time settings of the platform's forms, with no meaning for this window.
    static constexpr std::string_view kFormSettings[] = {
        "Position",           "PixelsPerInch", "TextHeight",     "OldCreateOrder", "Scaled",
        "FormStyle",          "KeyPreview",    "BorderIcons",    "WindowState",    "DefaultMonitor",
        "GlassFrame.Enabled", "PrintScale",    "AutoScroll",     "AutoSize",       "Padding.Left",
        "Padding.Top",        "Padding.Right", "Padding.Bottom", "ScreenSnap",     "SnapBuffer",
        "DesignSize"};
    for (auto setting : kFormSettings) {
        if (SameName(name, setting)) {
            return true;
        }
    }
    return false;
}

void TuForm::ApplyWindowLook()
{
    // Pixels of the transparent colour key are see-through: the form's own surface then paints nothing.
    bool keyedAway = transparentColor_ && color_.isValid() && color_ == transparentColorValue_;
    if (color_.isValid() && !keyedAway) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, color_);
        setPalette(palette);
        setAutoFillBackground(true);
    } else {
        setAutoFillBackground(false);
    }
    if (isWindow()) {
        setWindowOpacity(alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0);
    }
}
