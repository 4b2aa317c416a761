#pragma once

#include "accounts/AccountService.h"
#include "ui/AccountDialog.h"

class QLineEdit;
class QPushButton;
class TServerInfo;

// The register dialog: checks its fields and registers the account with the HTTP account service. Stays
// on top, shown without blocking the main window.
class TFrmNewAccount : public TAccountDialog
{
    Q_OBJECT

public:
    TFrmNewAccount(TAccountService& service, QWidget* parent = nullptr);

    // The launcher settings model handed over when the dialog is shown (not read by the dialog).
    void SetServerInfo(TServerInfo* serverInfo) { serverInfo_ = serverInfo; }
    // The account name of the registration submitted last, for the "already used" reply; empty before.
    const QString& PendingAccount() const { return pendingAccount_; }

    QPushButton* SubmitButton() const override { return sbOK; }

    void sbOKClick();
    void BtnCancelClick() { close(); }

    QLineEdit* edID;
    QLineEdit* edPwd;
    QLineEdit* edPwd1;
    QLineEdit* edName;
    QLineEdit* edQ1;
    QLineEdit* edA1;
    QLineEdit* EditNo;
    QPushButton* sbOK;
    QPushButton* BtnCancel;

protected:
    void Reset() override;

private:
    void OnRegisterFinished(const TRegisterOutcome& outcome);

    TAccountService& service_;
    TServerInfo* serverInfo_ = nullptr;
    QString pendingAccount_;
};
