/*
 * Builds the account registration form and carries one submission from click to outcome. The
 * constructor creates the fields, then ties the buttons and the service's RegisterFinished signal
 * to handlers. A click on sbOK checks the input locally before passing it to the service; the
 * result comes back through the signal, not the call's return value. sbOK's enabled state marks
 * whether a request is pending.
 */
#include "ui/NewAccountDialog.h"

#include "accounts/AccountChecks.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNewAccount::TFrmNewAccount(TAccountService& service, QWidget* parent) : TAccountDialog(parent), service_(service)
{
    setObjectName(QStringLiteral("FrmNewAccount"));
    setWindowTitle(QStringLiteral("注册新帐号"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* group = new QGroupBox(QStringLiteral("账号信息"), this);
    auto* form = new QFormLayout(group);
    edID = AddEdit("edID", 20);
    edPwd = AddEdit("edPwd", 10, true);
    edPwd1 = AddEdit("edPwd1", 10, true);
    edName = AddEdit("edName");
    edQ1 = AddEdit("edQ1");
    edA1 = AddEdit("edA1");
    EditNo = AddEdit("EditNo");
    form->addRow(QStringLiteral("帐号"), edID);
    form->addRow(QStringLiteral("密码"), edPwd);
    form->addRow(QStringLiteral("确认密码"), edPwd1);
    form->addRow(QStringLiteral("姓名"), edName);
    form->addRow(QStringLiteral("问题"), edQ1);
    form->addRow(QStringLiteral("答案"), edA1);
    form->addRow(QStringLiteral("身份证号"), EditNo);

    sbOK = new QPushButton(QStringLiteral("确定"), this);
    sbOK->setObjectName(QStringLiteral("sbOK"));
    sbOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sbOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each call places its second widget right after its first, so the pairs must stay chained in
    // this order.
    setTabOrder(edID, edPwd);
    setTabOrder(edPwd, edPwd1);
    setTabOrder(edPwd1, edName);
    setTabOrder(edName, edQ1);
    setTabOrder(edQ1, edA1);
    setTabOrder(edA1, EditNo);
    setTabOrder(EditNo, sbOK);
    setTabOrder(sbOK, BtnCancel);

    connect(sbOK, &QPushButton::clicked, this, &TFrmNewAccount::sbOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmNewAccount::BtnCancelClick);
    connect(&service_, &TAccountService::RegisterFinished, this, &TFrmNewAccount::OnRegisterFinished);
}

void TFrmNewAccount::sbOKClick()
{
    const std::optional<TCheckFailure> failure = CheckNewAccount({edID->text(), edPwd->text(), edPwd1->text()});
    if (failure) {
        // The lookup goes by object name, so renaming a field breaks the focus jump; without a
        // match the message still appears.
        if (auto* field = findChild<QWidget*>(failure->focus)) {
            field->setFocus();
        }
        ShowMessage(failure->message);
        return;
    }
    // The name and identity card number are asked for but go nowhere.
    pendingAccount_ = edID->text();
    // One registration at a time: the button comes back with the outcome.
    sbOK->setEnabled(false);
    // The button is disabled before this call, so an outcome signalled during the call can enable
    // it again without being overridden. A false return restores it here.
    if (!service_.RegisterAccount(edID->text(), edPwd->text(), edQ1->text(), edA1->text())) {
        sbOK->setEnabled(true);
    }
}

void TFrmNewAccount::OnRegisterFinished(const TRegisterOutcome& outcome)
{
    sbOK->setEnabled(true);
    switch (outcome.kind) {
    // Only the button comes back; the dialog stays open with its entries.
    case TRegisterOutcome::roNothing:
        break;
    case TRegisterOutcome::roMessage:
        ShowMessage(outcome.message);
        break;
    // The dialog stays open so that another account name can be tried.
    case TRegisterOutcome::roExists:
        ShowMessage(outcome.message);
        edID->setFocus();
        break;
    case TRegisterOutcome::roSuccess:
        ShowMessage(outcome.message);
        close();
        break;
    }
}

void TFrmNewAccount::Reset()
{
    // pendingAccount_ is not cleared, so PendingAccount() still gives the last submitted name
    // after a reset.
    for (QLineEdit* edit : {edID, edPwd, edPwd1, edName, edQ1, edA1}) {
        edit->clear();
    }
    // EditNo keeps its text for the next registration.
    sbOK->setEnabled(true);
    BtnCancel->setEnabled(true);
}
