#pragma once

#include "ui/AccountDialog.h"

class IuAccountRequests;
class QLineEdit;
class QPushButton;

// The recover-password dialog: birthday and two security questions, handed to the login server. Modal.
class TfrmGetBackPwd : public TAccountDialog
{
    Q_OBJECT

public:
    TfrmGetBackPwd(IuAccountRequests& requests, QWidget* parent = nullptr);

    QPushButton* SubmitButton() const override { return btnOK; }

    void btnOKClick();
    void BitBtn2Click() { close(); }

    QLineEdit* edtID;
    QLineEdit* edBtd;
    QLineEdit* edQ1;
    QLineEdit* edA1;
    QLineEdit* edQ2;
    QLineEdit* edA2;
    QLineEdit* edPwd;
    QPushButton* btnOK;
    QPushButton* BitBtn2;

protected:
    void Reset() override;

private:
    IuAccountRequests& requests_;
};
