#pragma once

#include "ui/AccountDialog.h"

class IuAccountRequests;
class QLineEdit;
class QPushButton;

// The change-password dialog: checks its fields and hands them to the login server. Modal.
class TFRMChangePWD : public TAccountDialog
{
    Q_OBJECT

public:
    TFRMChangePWD(IuAccountRequests& requests, QWidget* parent = nullptr);

    QPushButton* SubmitButton() const override { return btnOK; }

    void btnOKClick();
    void BitBtn2Click() { close(); }

    QLineEdit* edtID;
    QLineEdit* edtOld;
    QLineEdit* edtNew;
    QLineEdit* edtNew1;
    QPushButton* btnOK;
    QPushButton* BitBtn2;

protected:
    void Reset() override;

private:
    IuAccountRequests& requests_;
};
