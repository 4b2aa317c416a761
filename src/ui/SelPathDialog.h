#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The game-folder choice: the default folder beside the launcher or one the player picks. The main window
// shows it from the settings dialog's game-folder button, with the run's channel.
class TFrmSelPath : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSelPath(QWidget* parent = nullptr);

    // The folder the default choice builds on, with a trailing delimiter.
    void SetBaseFolder(const QString& folder) { baseFolder_ = folder; }
    void SetChannel(int channel) { channel_ = channel; }
    // The chosen game folder (g_sOrenPath); empty until a choice.
    const QString& GameFolder() const { return gameFolder_; }

    QPushButton* btndefault;
    QLabel* lbpath;
    QPushButton* btnselpath;

    void btndefaultClick();
    void btnselpathClick();

private:
    QString baseFolder_;
    int channel_ = 0;
    QString gameFolder_;
};
