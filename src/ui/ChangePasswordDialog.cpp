/*
 * Lets the player change a password: the submit handler checks the fields, locks the button and
 * sends the request. The answer arrives later through ApplyReply of the base class, which may
 * unlock the button; closing the dialog unlocks it too.
 */
#include "ui/ChangePasswordDialog.h"

#include "accounts/AccountChecks.h"
#include "accounts/AccountRequests.h"
#include "ui/AccountDialogLayout.h"

#include <QLineEdit>
#include <QPushButton>

TFRMChangePWD::TFRMChangePWD(IuAccountRequests& requests, QWidget* parent) : TAccountDialog(parent), requests_(requests)
{
    setObjectName(QStringLiteral("FRMChangePWD"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    edtID = AddEdit("edtID");
    // The password edits accept at most 10 characters; the account edit above passes no limit of
    // its own.
    edtOld = AddEdit("edtOld", 10, true);
    edtNew = AddEdit("edtNew", 10, true);
    edtNew1 = AddEdit("edtNew1", 10, true);
    btnOK = NewDialogButton(*this, QStringLiteral("提交"), "btnOK");
    BitBtn2 = NewDialogButton(*this, QStringLiteral("取消"), "BitBtn2");
    LayOutAccountForm(*this,
                      {{QStringLiteral("帐号"), edtID},
                       {QStringLiteral("旧密码"), edtOld},
                       {QStringLiteral("新密码"), edtNew},
                       {QStringLiteral("确认新密码"), edtNew1}},
                      btnOK, BitBtn2);
    connect(btnOK, &QPushButton::clicked, this, &TFRMChangePWD::btnOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMChangePWD::BitBtn2Click);
}

void TFRMChangePWD::btnOKClick()
{
    // Nothing is sent while a check fails, and the fields keep their text for correction.
    const std::optional<TCheckFailure> failure =
        CheckChangePassword({edtID->text(), edtOld->text(), edtNew->text(), edtNew1->text()});
    if (failure) {
        ShowMessage(failure->message);
        return;
    }
    // Stays disabled until a failure reply comes or the dialog closes.
    btnOK->setEnabled(false);
    // False means that the request did not go out. No reply will unlock the button then, so it is
    // done here, before the message is shown.
    if (!requests_.RequestChangePassword(edtID->text(), edtOld->text(), edtNew->text())) {
        btnOK->setEnabled(true);
        ShowMessage({QStringLiteral("提示"), RequestNotSentText(), TAccountMessage::miNone});
    }
}

// Also clears the typed passwords, as the dialog object is reused for the next opening.
void TFRMChangePWD::Reset()
{
    for (QLineEdit* edit : {edtID, edtOld, edtNew, edtNew1}) {
        edit->clear();
    }
    btnOK->setEnabled(true);
    BitBtn2->setEnabled(true);
}
