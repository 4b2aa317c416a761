/*
 * Reads a form's embedded file entries, keeps its controls, lays out the aligned ones and applies
 * the window's look. TuCustomForm holds the controls through guarded pointers and lays them out
 * again on a resize event. TuForm offers a property to the base class, then to the font lookup and
 * then to its own table. The colour, colour key and alpha handlers store one field and recompute
 * the look from all of them, so a skin may give these in any order.
 */
#include "ui/TuCustomForm.h"

#include "ui/NameTable.h"
#include "ui/WindowDrag.h"

#include <QMouseEvent>

namespace {

// ClientWidth and ClientHeight: 0 to 100000 pixels.
std::optional<int> ClientSize(const ComponentValue& value)
{
    auto number = SkinInt(value);
    if (!number || *number < 0 || *number > 100000) {
        return std::nullopt;
    }
    return number;
}

} // namespace

bool TEmbeddedFiles::Assign(const ComponentValue& collection)
{
    // The type is tested before std::get below, which throws when the variant holds something
    // else.
    if (collection.type != ValueType::Collection) {
        return false;
    }
    // A value that does not fit gives the field its default.
    static const SkinPropertyTable<TEmbeddedFileItem> kFields({
        {"FileName",
         [](TEmbeddedFileItem& file, const ComponentValue& value) {
             file.FileName = SkinText(value).value_or(QString());
             return true;
         }},
        {"Path",
         [](TEmbeddedFileItem& file, const ComponentValue& value) {
             file.Path = SkinText(value).value_or(QString());
             return true;
         }},
        {"ZLib",
         [](TEmbeddedFileItem& file, const ComponentValue& value) {
             file.ZLib = SkinBool(value).value_or(false);
             return true;
         }},
        {"Replace",
         [](TEmbeddedFileItem& file, const ComponentValue& value) {
             file.Replace = SkinBool(value).value_or(false);
             return true;
         }},
    });
    // A new collection replaces the earlier entries rather than adding to them; an empty one
    // leaves the list empty.
    items_.clear();
    for (const auto& item : std::get<std::vector<CollectionItem>>(collection.data)) {
        TEmbeddedFileItem file;
        for (const auto& property : item.properties) {
            // The result is dropped on purpose of tolerance: an unknown field name is passed over
            // and the entry is still kept. An entry with only a FileName ends up with an empty
            // Path and both flags false.
            kFields.Set(file, property.name, property.value);
        }
        items_.push_back(file);
    }
    return true;
}

TuCustomForm::TuCustomForm(QWidget* parent) : QWidget(parent), SkinControl(this) {}

TuCustomForm::~TuCustomForm() = default;

// A QPointer turns null when its widget is deleted elsewhere, so such entries are skipped here
// although they stay in the vector. The list is built anew on each call.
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
    // The widget side is stored because QPointer can only watch QObjects. The form takes no
    // ownership here, and the control must not be null.
    components_.emplace_back(control->Widget());
}

void TuCustomForm::RealignControls()
{
    // The platform's order: top, bottom, left, right, then client, each in reading order, every one
    // taking its place from the room the earlier ones left.
    QRect room = rect();
    // In a 400 by 300 form, a top control 50 high takes (0, 0, 400, 50), a left one 100 wide then
    // takes (0, 50, 100, 250), and a client control gets the remaining (100, 50, 300, 250).
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (SkinControl* control : Components()) {
            QWidget* widget = control->Widget();
            // Controls inside another parent use that parent's coordinates, and hidden ones take
            // no room. isHidden is used because isVisible would also be false for children of a
            // form that is not shown yet.
            if (control->Align() != pass || widget->parentWidget() != this || widget->isHidden()) {
                continue;
            }
            QRect place = widget->geometry();
            switch (pass) {
            case TAlign::alTop:
                place = QRect(room.left(), room.top(), room.width(), place.height());
                // QRect's bottom is its last row inside, so the free room starts one row further
                // down; the same one-pixel step appears on the other sides.
                room.setTop(place.bottom() + 1);
                break;
            case TAlign::alBottom:
                // With the room's last row at 299 and a height of 20, the control starts at 299 -
                // 20 + 1 = 280 and the room then ends at 279.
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
                // The room is not reduced here, so several client controls get the same rectangle
                // and overlap.
                place = room;
                break;
            }
            widget->setGeometry(place);
        }
    }
}

bool TuCustomForm::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuCustomForm> kProperties({
        {"EmbeddedFiles",
         [](TuCustomForm& self, const ComponentValue& value) { return self.embeddedFiles_.Assign(value); }},
    });
    return kProperties.Set(*this, name, propertyValue);
}

void TuCustomForm::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // QWidget's own handler ignores the event, so the drag is started after it and has the last
    // word on the event.
    StartWindowDrag(this, event);
}

void TuCustomForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The form already has its new size when this event arrives, so rect() gives the room to share
    // out.
    RealignControls();
}

TuForm::TuForm(QWidget* parent) : TuCustomForm(parent) {}

template <typename Field>
bool TuForm::SetLook(Field& field, const std::optional<Field>& value)
{
    // An empty optional means the value did not fit: the field keeps its old value and the look is
    // not recomputed.
    if (!value) {
        return false;
    }
    field = *value;
    ApplyWindowLook();
    return true;
}

bool TuForm::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (TuCustomForm::SetOwnProperty(name, propertyValue) || SetFontProperty(name, propertyValue)) {
        return true;
    }
    static const SkinPropertyTable<TuForm> kProperties(
        {
            {"Caption",
             [](TuForm& self, const ComponentValue& value) {
                 auto text = SkinText(value);
                 // A bare identifier is refused as a caption even where SkinText yields a text for
                 // it.
                 if (!text || value.type == ValueType::Ident) {
                     return false;
                 }
                 self.setWindowTitle(*text);
                 return true;
             }},
            {"ClientWidth",
             [](TuForm& self, const ComponentValue& value) {
                 auto width = ClientSize(value);
                 if (width) {
                     // Only the width changes and the current height is kept, so the two sizes can
                     // come in either order.
                     self.resize(*width, self.height());
                 }
                 return width.has_value();
             }},
            {"ClientHeight",
             [](TuForm& self, const ComponentValue& value) {
                 auto height = ClientSize(value);
                 if (height) {
                     self.resize(self.width(), *height);
                 }
                 return height.has_value();
             }},
            {"Color",
             [](TuForm& self, const ComponentValue& value) { return self.SetLook(self.color_, SkinColor(value)); }},
            {"TransparentColorValue",
             [](TuForm& self, const ComponentValue& value) {
                 return self.SetLook(self.transparentColorValue_, SkinColor(value));
             }},
            {"TransparentColor",
             [](TuForm& self, const ComponentValue& value) {
                 return self.SetLook(self.transparentColor_, SkinBool(value));
             }},
            {"AlphaBlend",
             [](TuForm& self, const ComponentValue& value) { return self.SetLook(self.alphaBlend_, SkinBool(value)); }},
            {"AlphaBlendValue",
             [](TuForm& self, const ComponentValue& value) {
                 auto number = SkinInt(value);
                 // An out-of-range number becomes an empty optional, so SetLook refuses it: 300
                 // returns false and leaves the former value.
                 if (number && (*number < 0 || *number > 255)) {
                     number.reset();
                 }
                 return self.SetLook(self.alphaBlendValue_, number);
             }},
            {"BorderStyle",
             [](TuForm& self, const ComponentValue& value) {
                 auto style = SkinIdent(value);
                 if (!style) {
                     return false;
                 }
                 // Any identifier other than bsNone, in whatever case, means a window with a
                 // frame.
                 self.borderless_ = style->compare(QLatin1String("bsNone"), Qt::CaseInsensitive) == 0;
                 // An embedded form only records the setting, since the frame flag concerns
                 // top-level windows. Qt hides a visible window when its flags change, so it has
                 // to be shown again afterwards.
                 if (self.isWindow()) {
                     self.setWindowFlag(Qt::FramelessWindowHint, self.borderless_);
                 }
                 return true;
             }},
        },
        // Layout and design-time settings of the platform's forms, with no meaning for this window.
        {"Position",           "PixelsPerInch", "TextHeight",     "OldCreateOrder", "Scaled",
         "FormStyle",          "KeyPreview",    "BorderIcons",    "WindowState",    "DefaultMonitor",
         "GlassFrame.Enabled", "PrintScale",    "AutoScroll",     "AutoSize",       "Padding.Left",
         "Padding.Top",        "Padding.Right", "Padding.Bottom", "ScreenSnap",     "SnapBuffer",
         "DesignSize"});
    return kProperties.Set(*this, name, propertyValue);
}

void TuForm::ApplyWindowLook()
{
    // Pixels of the transparent colour key are see-through: the form's own surface then paints nothing.
    bool keyedAway = transparentColor_ && color_.isValid() && color_ == transparentColorValue_;
    // An invalid colour means none has been set, and the form then fills nothing. With a white
    // colour and a white key the fill is off while TransparentColor is on, and comes back when it
    // is turned off.
    if (color_.isValid() && !keyedAway) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, color_);
        setPalette(palette);
        setAutoFillBackground(true);
    } else {
        setAutoFillBackground(false);
    }
    if (isWindow()) {
        // A value of 128 gives an opacity of about 0.5; with AlphaBlend off the stored value is
        // kept but the window is fully opaque.
        setWindowOpacity(alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0);
    }
}
