/*
 * Turns a skin, packed or as a plain component stream, into properties and child controls on an
 * existing form. LoadSkin unpacks the package and passes the result to LoadSkinStream, which
 * parses it into a tree of objects for a SkinReader. The reader sets the root's properties on the
 * form, then creates the children depth first, gathering one report and one list of skipped names
 * on the way. A fault stops the load with a SkinLoadError, but top-level controls finished before
 * it stay on the form.
 */
#include "ui/SkinLoader.h"

#include "platform/DebugLog.h"
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/SkinPackage.h"
#include "ui/SkinClassRegistry.h"
#include "ui/TuCustomForm.h"

#include <QPointer>

#include <set>

namespace {

class SkinReader
{
public:
    explicit SkinReader(TuCustomForm& form) : form_(form) {}

    // Serves one load: counts and skipped names gather in members, so a second call on the same
    // reader would add to the first one's.
    SkinLoadReport Read(const ComponentReadResult& description)
    {
        // Whatever happens, what was loaded is laid out and the skipped properties are logged once.
        struct Finish
        {
            SkinReader& reader;
            ~Finish()
            {
                reader.form_.RealignControls();
                reader.LogSkippedProperties();
            }
        } finish{*this};

        SetProperties(form_, description.root);
        for (const auto& child : description.root.children) {
            if (!child.complete) {
                break; // the damaged object: read only in part, so not created
            }
            ReadChild(child, &form_);
        }
        // Tested after the children, so that the controls ahead of the damage are on the form
        // before the load is reported as failed.
        if (description.error) {
            throw SkinLoadError("damaged skin description at byte " + std::to_string(description.error->offset) + ": " +
                                description.error->message);
        }
        return report_;
    }

private:
    void SetProperties(SkinControl& control, const ComponentObject& object)
    {
        for (const auto& property : object.properties) {
            if (control.SetSkinProperty(property.name, property.value)) {
                ++report_.propertiesSet;
            } else {
                ++report_.propertiesSkipped;
                // Caps the names, not the count: 50 distinct misses count as 50 but leave 20
                // names. The set also folds repeats, so two controls of one class missing the same
                // property take one entry.
                if (skipped_.size() < 20) {
                    skipped_.insert(PrintableName(object.className) + "." + PrintableName(property.name));
                }
            }
        }
    }

    // Creates one control with its own children; a control whose subtree fails is removed again, as
    // the platform's reader frees a component it could not finish.
    void ReadChild(const ComponentObject& object, QWidget* parent)
    {
        SkinControl* control = CreateSkinControl(object.className, parent);
        if (control == nullptr) {
            throw SkinLoadError("class not registered: " + PrintableName(object.className) + " (object " +
                                PrintableName(object.objectName) + ")");
        }
        // A QPointer turns null when its widget is destroyed, so the delete in the handler cannot
        // hit a widget that is already gone.
        QPointer<QWidget> widget(control->Widget());
        try {
            if (!object.objectName.empty()) {
                widget->setObjectName(QString::fromStdString(object.objectName));
            }
            SetProperties(*control, object);
            for (const auto& child : object.children) {
                if (!child.complete) {
                    throw SkinLoadError("damaged description inside " + PrintableName(object.objectName));
                }
                ReadChild(child, widget);
            }
        } catch (...) {
            delete widget.data();
            throw;
        }
        // Reached only when the whole subtree was read: children join the form before their
        // parent, and SkinLoaded runs with the properties and child controls in place.
        form_.AddComponent(control);
        ++report_.controlsCreated;
        control->SkinLoaded();
    }

    void LogSkippedProperties() const
    {
        if (report_.propertiesSkipped == 0) {
            return;
        }
        std::string names;
        for (const auto& name : skipped_) {
            names += (names.empty() ? "" : ", ") + name;
        }
        DebugLog("skin: skipped " + std::to_string(report_.propertiesSkipped) + " properties (" + names + ")");
    }

    TuCustomForm& form_;
    SkinLoadReport report_;
    std::set<std::string> skipped_;
};

} // namespace

SkinLoadReport LoadSkinStream(TuCustomForm& form, std::span<const std::uint8_t> stream)
{
    auto description = ReadComponentStream(stream);
    return SkinReader(form).Read(description);
}

SkinLoadReport LoadSkin(TuCustomForm& form, std::span<const std::uint8_t> package)
{
    std::vector<std::uint8_t> stream;
    // Only the unpacking is inside the try, so errors from LoadSkinStream keep their own wording
    // instead of gaining the deciphering prefix.
    try {
        stream = UnpackSkinPackage(package);
    } catch (const SkinPackageError& error) {
        throw SkinLoadError(error.what());
    } catch (const std::exception& error) {
        throw SkinLoadError(std::string("skin package cannot be deciphered: ") + error.what());
    }
    return LoadSkinStream(form, stream);
}
