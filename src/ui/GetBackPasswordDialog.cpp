/*
 * Lets the player set a new password by giving a birthday and two questions with their answers.
 * The submit handler checks the fields, locks the button and sends the request; a reply handled by
 * the base class or closing the dialog can unlock it again.
 */
#include "ui/GetBackPasswordDialog.h"

#include "accounts/AccountChecks.h"
#include "accounts/AccountRequests.h"
#include "ui/AccountDialogLayout.h"

#include <QLineEdit>
#include <QPushButton>

TfrmGetBackPwd::TfrmGetBackPwd(IuAccountRequests& requests, QWidget* parent)
    : TAccountDialog(parent), requests_(requests)
{
    setObjectName(QStringLiteral("frmGetBackPwd"));
    setWindowTitle(QStringLiteral("找回密码"));
    // The fixed-size hint gives the window a thin dialog frame on Windows, in keeping with the
    // fixed layout.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    edtID = AddEdit("edtID");
    edBtd = AddEdit("edBtd");
    edQ1 = AddEdit("edQ1");
    edA1 = AddEdit("edA1");
    edQ2 = AddEdit("edQ2");
    edA2 = AddEdit("edA2");
    // A new password is a secret like the others: not shown in the clear.
    edPwd = AddEdit("edPwd", 0, true);
    btnOK = NewDialogButton(*this, QStringLiteral("提交"), "btnOK");
    BitBtn2 = NewDialogButton(*this, QStringLiteral("取消"), "BitBtn2");
    LayOutAccountForm(*this,
                      {{QStringLiteral("帐号"), edtID},
                       {QStringLiteral("生日"), edBtd},
                       {QStringLiteral("问题一"), edQ1},
                       {QStringLiteral("答案一"), edA1},
                       {QStringLiteral("问题二"), edQ2},
                       {QStringLiteral("答案二"), edA2},
                       {QStringLiteral("新的密码"), edPwd}},
                      btnOK, BitBtn2);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGetBackPwd::btnOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmGetBackPwd::BitBtn2Click);
}

void TfrmGetBackPwd::btnOKClick()
{
    // The check takes the fields in the order of the form and yields a failure with its message,
    // or nothing when the request may go out.
    const std::optional<TCheckFailure> failure = CheckGetBackPassword(
        {edtID->text(), edBtd->text(), edQ1->text(), edA1->text(), edQ2->text(), edA2->text(), edPwd->text()});
    if (failure) {
        ShowMessage(failure->message);
        return;
    }
    btnOK->setEnabled(false);
    // The arguments go in another order than in the check above: the password comes second and
    // each answer stands before its question, the second pair first. All are strings, so the
    // compiler would not notice a swap.
    if (!requests_.RequestGetBackPassword(edtID->text(), edPwd->text(), edBtd->text(), edA2->text(), edQ2->text(),
                                          edA1->text(), edQ1->text())) {
        // Without a request sent there is no reply to wait for, so the player can try again at
        // once.
        btnOK->setEnabled(true);
        ShowMessage({QStringLiteral("提示"), RequestNotSentText(), TAccountMessage::miNone});
    }
}

// The answers and the new password must not remain for the next opening of the reused dialog.
void TfrmGetBackPwd::Reset()
{
    for (QLineEdit* edit : {edtID, edBtd, edQ1, edA1, edQ2, edA2, edPwd}) {
        edit->clear();
    }
    btnOK->setEnabled(true);
    BitBtn2->setEnabled(true);
}
