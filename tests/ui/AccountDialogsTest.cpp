/*
 * Drives the account dialogs for registration, password change and password recovery against
 * simulated servers. Registration goes by HTTP to the account service simulator; the other two go
 * through the login connection to the login server simulator, whose replies return through
 * DialogHost to TAccountDialogs. A presenter set in SetUp records each message box instead of
 * opening it, so the tests can compare its text and the state of the dialog at that moment.
 * Replies from the servers arrive through the Qt event loop, which is why the tests wait for a
 * condition before they look at results.
 */
#include "ui/AccountDialogs.h"

#include "accounts/AccountService.h"
#include "accounts/LoginConnection.h"
#include "accounts/LoginHost.h"
#include "common/LogCapture.h"
#include "common/SecretScan.h"
#include "deployment/DeploymentSettings.h"
#include "peers/AccountServiceSimulator.h"
#include "peers/LoginServerSimulator.h"
#include "support/KeyTextCipher.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/GetBackPasswordDialog.h"
#include "ui/NewAccountDialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// ConnectLoginServer enciphers the same text as a literal for the server entry; change both
// together, or the two ends hold different keys.
const std::string kTransportKey = "dialog-transport-key";
const std::string kHandshakeKey1 = "dialog-handshake-1";
const std::string kHandshakeKey2 = "dialog-handshake-2";

// A message box as the dialog showed it, with the dialog's state at that moment.
struct TShown
{
    QString dialog;
    TAccountMessage message;
    // Copied when the message is shown, because the dialog may close or enable its button right
    // after it.
    bool dialogVisible;
    bool submitEnabled;
};

// The controller's part: login-server replies go to the dialogs.
class DialogHost : public IuLoginHost
{
public:
    // The level is dropped; the texts are kept so that the last test can search them for passwords
    // and keys.
    void PrintStatus(TStatusLevel, const QString& text) override { statuses << text; }
    void EnableActionButtons(bool) override {}
    void AccountReply(int ident, int recog) override
    {
        if (dialogs != nullptr) {
            dialogs->AccountReply(ident, recog);
        }
    }
    // Not owned. The connection takes the host when it is built and the dialogs take the
    // connection, so the host exists before the dialogs and this pointer is filled in later, by
    // SetUp.
    TAccountDialogs* dialogs = nullptr;
    QStringList statuses;
};

class AccountDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(accountService.Listen());
        service.SetBaseUrl(accountService.BaseUrl());
        connection.SetHandshakeKeyTexts(kHandshakeKey1, kHandshakeKey2);
        host.dialogs = &dialogs;
        // Stands in for a message box that would wait for someone to close it. It runs inside the
        // dialog's own code, so what it records is the state between the steps before and after
        // the message.
        dialogs.SetMessagePresenter([this](QWidget* dialog, const TAccountMessage& message) {
            // The presenter is given a plain QWidget; the cast is right only as long as each
            // dialog that shows messages derives from TAccountDialog.
            auto* accountDialog = static_cast<TAccountDialog*>(dialog);
            shown.push_back(
                {dialog->objectName(), message, dialog->isVisible(), accountDialog->SubmitButton()->isEnabled()});
        });
    }

    void TearDown() override
    {
        // The list type is spelled out because the three addresses have different pointer types,
        // from which no common element type could be deduced.
        for (QWidget* dialog : std::initializer_list<QWidget*>{&dialogs.NewAccount(), &dialogs.ChangePassword(),
                                                               &dialogs.GetBackPassword()}) {
            dialog->hide();
        }
    }

    // Connects to the login-server simulator and waits for the handshake.
    void ConnectLoginServer()
    {
        loginServer.SetHandshakeKeys(kHandshakeKey1, kHandshakeKey2);
        ASSERT_TRUE(loginServer.Listen());
        TLoginServer entry;
        entry.Key = QByteArray::fromStdString(EncipherText(u"dialog-transport-key", deployment::kLongKeyText));
        entry.Address = QStringLiteral("127.0.0.1");
        entry.Port = loginServer.Port();
        connection.ConnectToServer(entry);
        // The handshake has two ends: the simulator has passed it and the client has stopped
        // waiting for it. Waiting for just one could let a test send its request too early.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return loginServer.HandshakesPassed() == 1 && !connection.HandshakePending(); }));
    }

    // Runs the event loop for up to ten seconds. count is the total in shown since it was last
    // cleared, not the number of new messages: a test that has already seen one waits for 2.
    bool WaitForMessages(std::size_t count)
    {
        return QTest::qWaitFor([&] { return shown.size() >= count; }, 10000);
    }

    QString LastText() const { return shown.empty() ? QString() : shown.back().message.text; }

    // The order of declaration matters: connection takes host, and dialogs takes service,
    // connection and mainWindow, so these must be built before it and are destroyed after it.
    QWidget mainWindow;
    TAccountServiceSimulator accountService;
    TAccountService service{7};
    DialogHost host;
    TLoginConnection connection{host};
    TLoginServerSimulator loginServer{kTransportKey};
    TAccountDialogs dialogs{service, connection, &mainWindow};
    std::vector<TShown> shown;
};

TEST_F(AccountDialogsTest, TheDialogsHaveTheirControls)
{
    TFrmNewAccount& reg = dialogs.NewAccount();
    EXPECT_EQ(reg.windowTitle(), QStringLiteral("注册新帐号"));
    EXPECT_TRUE(reg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(reg.findChild<QGroupBox*>()->title(), QStringLiteral("账号信息"));
    EXPECT_EQ(reg.edID->maxLength(), 20);
    for (QLineEdit* password : {reg.edPwd, reg.edPwd1}) {
        EXPECT_EQ(password->maxLength(), 10);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(reg.edQ1->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reg.sbOK->text(), QStringLiteral("确定"));
    EXPECT_TRUE(reg.sbOK->isDefault());
    EXPECT_EQ(reg.BtnCancel->text(), QStringLiteral("取消"));

    TFRMChangePWD& change = dialogs.ChangePassword();
    EXPECT_EQ(change.windowTitle(), QStringLiteral("修改密码"));
    for (QLineEdit* password : {change.edtOld, change.edtNew, change.edtNew1}) {
        EXPECT_EQ(password->maxLength(), 10);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(change.btnOK->text(), QStringLiteral("提交"));
    EXPECT_TRUE(change.btnOK->isDefault());

    TfrmGetBackPwd& recover = dialogs.GetBackPassword();
    EXPECT_EQ(recover.windowTitle(), QStringLiteral("找回密码"));
    // 32767 is QLineEdit's own default, so this field has no limit set, unlike the 20 characters
    // of the registration.
    EXPECT_EQ(recover.edtID->maxLength(), 32767);
    EXPECT_EQ(recover.BitBtn2->text(), QStringLiteral("取消"));
}

TEST_F(AccountDialogsTest, RegisterChecksFocusTheFieldAndSendNothing)
{
    struct TCase
    {
        const char16_t* id;
        const char16_t* password;
        const char16_t* confirmation;
        const char16_t* message;
        const char* focus;
    };
    // The account is trimmed before it is measured: "  abc  " has seven characters but counts
    // three, while "abcd" with four gets through to the password check. A password of blanks
    // counts as empty, yet "pass " differs from "pass", so the comparison does not trim. With
    // everything empty the account is reported first.
    const TCase cases[] = {
        {u"", u"", u"", u"账号必须输入！", "edID"},
        {u"  abc  ", u"pass", u"pass", u"账号长度必须大于4位！", "edID"},
        {u"abcd", u"  ", u"", u"密码不可为空！", "edPwd"},
        {u"abcd", u"pass", u"pass ", u"两次密码输入不一致！", "edPwd"},
        {u"ab\u4e00d", u"pass", u"pass", u"账号不支持中文.", "edID"},
    };
    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    for (const TCase& c : cases) {
        reg.edID->setText(QString::fromUtf16(c.id));
        reg.edPwd->setText(QString::fromUtf16(c.password));
        reg.edPwd1->setText(QString::fromUtf16(c.confirmation));
        // Focus is parked on a field that no row expects, so the check below proves that the
        // dialog moved it.
        reg.edQ1->setFocus();
        reg.sbOK->click();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(LastText(), QString::fromUtf16(c.message));
        EXPECT_EQ(reg.focusWidget()->objectName(), QLatin1String(c.focus)) << c.focus;
        EXPECT_TRUE(reg.sbOK->isEnabled());
    }
    // A request sent by mistake would arrive through the event loop, so it gets 50 ms to show up
    // before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(accountService.RequestCount(), 0);
}

TEST_F(AccountDialogsTest, ARegistrationThatSucceedsClosesTheDialogAndKeepsTheCardNumber)
{
    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    reg.edID->setText(QStringLiteral("player01"));
    // The characters &, = and + and the blank have a meaning of their own in URL-encoded forms;
    // the simulator must get them back unchanged, as compared below.
    reg.edPwd->setText(QStringLiteral("pw&=+ 1"));
    reg.edPwd1->setText(QStringLiteral("pw&=+ 1"));
    reg.edQ1->setText(QStringLiteral("宠物的名字"));
    reg.edA1->setText(QStringLiteral("小白"));
    reg.EditNo->setText(QStringLiteral("110101199001011234"));
    reg.sbOK->click();
    // The button stays off while the request is under way, so a second click cannot send it again.
    EXPECT_FALSE(reg.sbOK->isEnabled());
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(shown[0].message,
              (TAccountMessage{QStringLiteral("提示"), QStringLiteral("注册成功。"), TAccountMessage::miError}));
    EXPECT_TRUE(shown[0].dialogVisible);
    EXPECT_FALSE(reg.isVisible());
    EXPECT_TRUE(accountService.LastRequest().signatureValid);
    EXPECT_EQ(accountService.LastRequest().fields.value(QStringLiteral("password")), QStringLiteral("pw&=+ 1"));
    EXPECT_EQ(accountService.LastRequest().fields.value(QStringLiteral("question")), QStringLiteral("宠物的名字"));

    // Reopened: the fields are empty, the identity card number is still there.
    dialogs.ShowRegister();
    for (QLineEdit* edit : {reg.edID, reg.edPwd, reg.edPwd1, reg.edName, reg.edQ1, reg.edA1}) {
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    }
    EXPECT_EQ(reg.EditNo->text(), QStringLiteral("110101199001011234"));
    EXPECT_TRUE(reg.sbOK->isEnabled());
}

TEST_F(AccountDialogsTest, AFailedRegistrationKeepsTheDialogOpen)
{
    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    // Submits and waits for one message more than there were before. Focus is put on the password
    // first, so that finding it on edID afterwards shows that the reply moved it.
    auto submit = [&](const QString& id) {
        reg.edID->setText(id);
        reg.edPwd->setText(QStringLiteral("pass"));
        reg.edPwd1->setText(QStringLiteral("pass"));
        reg.edPwd->setFocus();
        const std::size_t before = shown.size();
        reg.sbOK->click();
        return WaitForMessages(before + 1);
    };
    accountService.AddAccount(QStringLiteral("taken01"));
    ASSERT_TRUE(submit(QStringLiteral("taken01")));
    EXPECT_EQ(LastText(), QStringLiteral("注册失败，用户已存在"));
    EXPECT_EQ(reg.focusWidget(), reg.edID);

    accountService.SetFixedAnswer(500, "text/html", "<h1>down</h1>");
    ASSERT_TRUE(submit(QStringLiteral("player02")));
    EXPECT_EQ(LastText(), QStringLiteral("注册失败, 原因:HTTP/1.1 500 Internal Server Error"));
    EXPECT_EQ(shown.back().message.caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.back().message.icon, TAccountMessage::miError);
    EXPECT_TRUE(reg.isVisible());
    EXPECT_TRUE(reg.sbOK->isEnabled());
    EXPECT_EQ(reg.edID->text(), QStringLiteral("player02"));
}

TEST_F(AccountDialogsTest, RepliesShowTheirMessageAndCloseOrReEnable)
{
    struct TCase
    {
        int ident;
        int recog;
        const char* dialog;
        const char16_t* text;
        // The AtMessage columns are compared with the state the presenter recorded, the After
        // columns with the state once AccountReply has returned.
        bool visibleAtMessage;
        bool enabledAtMessage;
        bool visibleAfter;
        bool enabledAfter;
    };
    // The order of steps differs by dialog. Registration shows its message first, with the dialog
    // open and the button off, and only then closes or enables. The other two act first: on
    // success (506, 508) the dialog is already hidden and the button back on when the message
    // appears, on failure (507, 509) the button is on and the dialog stays open.
    const TCase cases[] = {
        {504, 0, "FrmNewAccount",
         u"您的帐号创建成功。\r请妥善保管您的帐号和密码，\r并且不要因任何原因把帐号和密码告诉任何其他人。", true, false,
         false, true},
        {505, -2, "FrmNewAccount", u"此帐号名被禁止使用！", true, false, true, true},
        {505, 1, "FrmNewAccount", u"验证码输入错误，请重新输入！！！", true, false, true, true},
        {506, 0, "FRMChangePWD", u"密码修改成功。", false, true, false, true},
        {507, 7, "FRMChangePWD", u"输入的新密码长度小于四位！", true, true, true, true},
        {508, 0, "frmGetBackPwd", u"密码找回成功。", false, true, false, true},
        {509, 7, "frmGetBackPwd", u"未知错误！", true, true, true, true},
    };
    for (const TCase& c : cases) {
        auto* dialog = mainWindow.findChild<TAccountDialog*>(QLatin1String(c.dialog));
        ASSERT_NE(dialog, nullptr) << c.dialog;
        dialog->show();
        // Puts the dialog in the state of a request under way, so that an enabled button
        // afterwards is the work of the reply.
        dialog->SubmitButton()->setEnabled(false);
        shown.clear();
        dialogs.AccountReply(c.ident, c.recog);
        ASSERT_EQ(shown.size(), 1U) << c.ident;
        EXPECT_EQ(shown[0].dialog, QLatin1String(c.dialog)) << c.ident;
        EXPECT_EQ(shown[0].message.caption, QStringLiteral("提示信息")) << c.ident;
        EXPECT_EQ(shown[0].message.text, QString::fromUtf16(c.text)) << c.ident;
        EXPECT_EQ(shown[0].dialogVisible, c.visibleAtMessage) << c.ident;
        EXPECT_EQ(shown[0].submitEnabled, c.enabledAtMessage) << c.ident;
        EXPECT_EQ(dialog->isVisible(), c.visibleAfter) << c.ident;
        EXPECT_EQ(dialog->SubmitButton()->isEnabled(), c.enabledAfter) << c.ident;
        dialog->hide();
    }
    // 510 belongs to none of the dialogs' replies and must be ignored without a message.
    shown.clear();
    dialogs.AccountReply(510, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(AccountDialogsTest, AnAccountAlreadyUsedIsNamedInTheMessage)
{
    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    // Nothing was submitted yet, so the name in the message is empty.
    dialogs.AccountReply(505, 0);
    EXPECT_EQ(LastText(), QStringLiteral("帐号 \"\" 已被其他的玩家使用了。\r请选择其它帐号名注册。"));

    reg.edID->setText(QStringLiteral("player09"));
    reg.edPwd->setText(QStringLiteral("pass"));
    reg.edPwd1->setText(QStringLiteral("pass"));
    reg.sbOK->click();
    ASSERT_TRUE(WaitForMessages(2));
    // The name comes from the last submitted registration and not from the field: the success has
    // closed the dialog, and reopening it shows an empty edID, yet the message says player09.
    dialogs.ShowRegister();
    dialogs.AccountReply(505, 0);
    EXPECT_EQ(LastText(), QStringLiteral("帐号 \"player09\" 已被其他的玩家使用了。\r请选择其它帐号名注册。"));
}

TEST_F(AccountDialogsTest, ChangingAPasswordGoesToTheLoginServerAndBack)
{
    ConnectLoginServer();
    TFRMChangePWD& change = dialogs.ChangePassword();
    dialogs.ShowChangePassword();
    EXPECT_TRUE(change.isModal());

    // A failing check moves no focus and sends nothing.
    change.edtOld->setFocus();
    change.btnOK->click();
    EXPECT_EQ(LastText(), QStringLiteral("帐号必须输入"));
    EXPECT_EQ(shown.back().message.caption, QStringLiteral("提示"));
    EXPECT_EQ(change.focusWidget(), change.edtOld);

    change.edtID->setText(QStringLiteral("player01"));
    change.edtOld->setText(QStringLiteral("old1"));
    change.edtNew->setText(QStringLiteral("new1"));
    change.edtNew1->setText(QStringLiteral("new1"));
    change.btnOK->click();
    EXPECT_FALSE(change.btnOK->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginServer.Requests().size() == 1; }));
    EXPECT_EQ(loginServer.Requests()[0].ident, deployment::kChangePasswordIdent);
    EXPECT_TRUE(loginServer.Requests()[0].fields.contains(QStringLiteral("old1")));

    loginServer.SendMessage(507, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return change.btnOK->isEnabled(); }));
    EXPECT_EQ(LastText(), QStringLiteral("输入的原始密码不正确！"));
    EXPECT_TRUE(change.isVisible());

    // The failed attempt left the fields as they were, so the same request can go out again
    // without typing.
    change.btnOK->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginServer.Requests().size() == 2; }));
    loginServer.SendMessage(506, 0);
    // Hiding and message happen in one reply, hiding first, so the text is there once this wait
    // ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !change.isVisible(); }));
    EXPECT_EQ(LastText(), QStringLiteral("密码修改成功。"));
    for (QLineEdit* edit : {change.edtID, change.edtOld, change.edtNew, change.edtNew1}) {
        EXPECT_TRUE(edit->text().isEmpty());
    }
}

TEST_F(AccountDialogsTest, RecoveringAPasswordGoesToTheLoginServerAndBack)
{
    ConnectLoginServer();
    TfrmGetBackPwd& recover = dialogs.GetBackPassword();
    dialogs.ShowGetBackPassword();
    recover.edtID->setText(QStringLiteral("player01"));
    recover.edBtd->setText(QStringLiteral("1990-01-02"));
    recover.edQ1->setText(QStringLiteral("问一"));
    recover.edA1->setText(QStringLiteral("答一"));
    recover.edQ2->setText(QStringLiteral("问二"));
    // edA2 is still empty, so this click is refused by the dialog and the button stays on; the
    // first request counted below is that of the second click.
    recover.btnOK->click();
    EXPECT_EQ(LastText(), QStringLiteral("答案2不能为空"));
    EXPECT_TRUE(recover.btnOK->isEnabled());

    recover.edA2->setText(QStringLiteral("答二"));
    recover.edPwd->setText(QStringLiteral("newpw"));
    recover.btnOK->click();
    EXPECT_FALSE(recover.btnOK->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginServer.Requests().size() == 1; }));
    EXPECT_EQ(loginServer.Requests()[0].ident, deployment::kGetBackPasswordIdent);
    EXPECT_EQ(loginServer.Requests()[0].fields.size(), 7);

    loginServer.SendMessage(509, -2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recover.btnOK->isEnabled(); }));
    EXPECT_EQ(LastText(), QStringLiteral("此帐号被锁定！！！\r请稍候三分钟再重新执行此操作。"));
    EXPECT_EQ(shown.back().message.icon, TAccountMessage::miError);

    recover.btnOK->click();
    loginServer.SendMessage(508, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recover.isVisible(); }));
    EXPECT_EQ(LastText(), QStringLiteral("密码找回成功。"));
    EXPECT_TRUE(recover.edA2->text().isEmpty());
}

// The fixture's connection is not opened here. The click itself reports the failure and enables
// the button again, without any wait; otherwise the player would be left with a dead button, as no
// reply can come.
TEST_F(AccountDialogsTest, WithoutAConnectionTheRequestIsNotLeftHanging)
{
    TFRMChangePWD& change = dialogs.ChangePassword();
    dialogs.ShowChangePassword();
    change.edtID->setText(QStringLiteral("player01"));
    change.edtOld->setText(QStringLiteral("old1"));
    change.edtNew->setText(QStringLiteral("new1"));
    change.edtNew1->setText(QStringLiteral("new1"));
    change.btnOK->click();
    EXPECT_TRUE(change.btnOK->isEnabled());
    EXPECT_EQ(LastText(), QStringLiteral("服务器连接断开"));
}

TEST_F(AccountDialogsTest, ClosingResetsTheFieldsAndButtons)
{
    TFRMChangePWD& change = dialogs.ChangePassword();
    dialogs.ShowChangePassword();
    change.edtID->setText(QStringLiteral("player01"));
    change.edtNew1->setText(QStringLiteral("x"));
    // Turned off by hand, as a request under way would leave it, to show that closing turns it on
    // again.
    change.btnOK->setEnabled(false);
    change.BitBtn2->click();
    EXPECT_FALSE(change.isVisible());
    EXPECT_TRUE(change.edtID->text().isEmpty());
    EXPECT_TRUE(change.edtNew1->text().isEmpty());
    EXPECT_TRUE(change.btnOK->isEnabled());

    TfrmGetBackPwd& recover = dialogs.GetBackPassword();
    dialogs.ShowGetBackPassword();
    recover.edPwd->setText(QStringLiteral("secret"));
    recover.close();
    EXPECT_TRUE(recover.edPwd->text().isEmpty());

    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    reg.edName->setText(QStringLiteral("张三"));
    reg.EditNo->setText(QStringLiteral("42"));
    reg.BtnCancel->click();
    EXPECT_TRUE(reg.edName->text().isEmpty());
    EXPECT_EQ(reg.EditNo->text(), QStringLiteral("42"));
}

} // namespace

TEST_F(AccountDialogsTest, PasswordsAnswersAndKeysReachNoLogLineStatusOrMessage)
{
    // Mixed ASCII and Chinese texts that occur nowhere else in the test, so a hit in the output
    // can only come from these inputs.
    const QString password = QStringLiteral("Pw-注-7c1e");
    const QString oldPassword = QStringLiteral("Old-旧-4d82");
    const QString newPassword = QStringLiteral("New-新-b5f3");
    const QString answer = QStringLiteral("Ans-答案-e09a4b");
    std::vector<Secret> secrets = DeploymentSecrets();
    // The security answer recovers the password: as secret as the password.
    for (const QString& text : {password, oldPassword, newPassword, answer}) {
        secrets.push_back({text.toStdString(), text.toStdString()});
    }
    // Started before the connection is made, so the handshake, which uses the keys, is captured as
    // well.
    LogCapture log;
    ConnectLoginServer();

    TFrmNewAccount& reg = dialogs.NewAccount();
    dialogs.ShowRegister();
    reg.edID->setText(QStringLiteral("player01"));
    reg.edPwd->setText(password);
    reg.edPwd1->setText(password);
    reg.edQ1->setText(QStringLiteral("宠物的名字"));
    reg.edA1->setText(answer);
    reg.EditNo->setText(QStringLiteral("110101199001011234"));
    reg.sbOK->click();
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(accountService.LastRequest().fields.value(QStringLiteral("password")), password);

    TFRMChangePWD& change = dialogs.ChangePassword();
    dialogs.ShowChangePassword();
    change.edtID->setText(QStringLiteral("player01"));
    change.edtOld->setText(oldPassword);
    change.edtNew->setText(newPassword);
    // A failed check must not quote the passwords it compared, so the refused path is run too.
    change.edtNew1->setText(QStringLiteral("mismatch"));
    change.btnOK->click(); // refused by the dialog's own check
    change.edtNew1->setText(newPassword);
    change.btnOK->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginServer.Requests().size() == 1; }));
    loginServer.SendMessage(507, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return change.btnOK->isEnabled(); }));
    change.hide();

    TfrmGetBackPwd& recover = dialogs.GetBackPassword();
    dialogs.ShowGetBackPassword();
    recover.edtID->setText(QStringLiteral("player01"));
    recover.edBtd->setText(QStringLiteral("1990-01-02"));
    recover.edQ1->setText(QStringLiteral("问一"));
    recover.edA1->setText(answer);
    recover.edQ2->setText(QStringLiteral("问二"));
    recover.edA2->setText(answer);
    recover.edPwd->setText(newPassword);
    recover.btnOK->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginServer.Requests().size() == 2; }));
    loginServer.SendMessage(508, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recover.isVisible(); }));

    const std::string& all = log.AllText();
    // Without this an empty capture would let the search below pass without testing anything.
    EXPECT_FALSE(all.empty()) << "the flows log their stages";
    EXPECT_EQ(SecretsIn(all, secrets), std::vector<std::string>{});
    EXPECT_EQ(SecretsIn(host.statuses.join(QLatin1Char('\n')), secrets), std::vector<std::string>{});
    for (const TShown& message : shown) {
        EXPECT_EQ(SecretsIn(message.message.caption + message.message.text, secrets), std::vector<std::string>{})
            << message.message.text.toStdString();
    }
}
