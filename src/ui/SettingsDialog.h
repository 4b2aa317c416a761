#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct ClientDisplayOptions;

// The game settings dialog: the client's display options before the game starts. Created once and
// reused; the controller hands it the options, fills it with LoadFromSettings and shows it modally.
// Closing with OK writes the controls back into the options; Cancel leaves them as they were.
class TFrmSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSetting(QWidget* parent = nullptr);

    // The resolution texts "WxH" for a display's modes: widths above 640 only, each size once, sorted
    // by width then height; "800x600" and "1024x768" when no mode qualifies.
    static QStringList ResolutionTexts(const QList<QSize>& modes);
    // The sizes of the default display's modes (the platform layer lists them); where they cannot be
    // listed, the common sizes up to the primary screen's size.
    static QList<QSize> DisplayModes();
    // The common display sizes that fit the screen, and the screen's own size; none for an empty screen.
    static QList<QSize> CommonSizesUpTo(const QSize& screen);

    // The options the dialog edits; nullptr detaches it (OK then changes nothing).
    void SetOptions(ClientDisplayOptions* options) { options_ = options; }
    void LoadFromSettings();

    QCheckBox* chkMainI;
    QCheckBox* chkWindow;
    QLabel* LabelDisplaySize;
    QComboBox* cbbScreenSize;
    QCheckBox* chkVBlank;
    QCheckBox* chk3D;
    QLabel* LabHomePath;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void done(int result) override;

signals:
    // The player clicked "重新设置Aldra目录": the game folder is to be chosen again.
    void HomePathClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the chosen text is not "WxH" in decimal: the dialog then stays open.
    bool StoreIntoSettings();

    ClientDisplayOptions* options_ = nullptr;
};
