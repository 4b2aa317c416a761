/*
 * Runs the account service against a simulator on a local port and checks both ends: the form that
 * arrives there and the outcome the service reports by signal. Register, the fixture's helper,
 * turns the asynchronous call into a blocking one, and most tests go through it. The others cover
 * overlapping calls, limits on the request and what may appear in the log.
 */
#include "accounts/AccountService.h"

#include "common/LogCapture.h"
#include "deployment/DeploymentSettings.h"
#include "peers/AccountServiceSimulator.h"

#include <QTcpServer>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kOperatorNumber = 7;

class AccountServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator has to listen first, since its base address is taken right after. The
        // fatal assertion keeps the service from being pointed at a simulator that is not
        // listening.
        ASSERT_TRUE(simulator.Listen());
        service.SetBaseUrl(simulator.BaseUrl());
    }

    // Registers and waits for the outcome.
    TRegisterOutcome Register(const QString& account, const QString& password, const QString& question = {},
                              const QString& answer = {})
    {
        std::optional<TRegisterOutcome> outcome;
        // Connected before the request starts, so the result cannot be missed.
        const QMetaObject::Connection connection = QObject::connect(
            &service, &TAccountService::RegisterFinished, [&](const TRegisterOutcome& result) { outcome = result; });
        EXPECT_TRUE(service.RegisterAccount(account, password, question, answer));
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        // The lambda refers to the local outcome. Without this, a result arriving after the wait
        // timed out would write into a variable that no longer exists.
        QObject::disconnect(connection);
        // After a timeout a default outcome is returned; the expectation above has already
        // recorded the failure.
        return outcome.value_or(TRegisterOutcome{});
    }

    // Declared before the service and therefore destroyed after it, so the simulator outlives the
    // client that talks to it.
    TAccountServiceSimulator simulator;
    TAccountService service{kOperatorNumber};
};

TEST_F(AccountServiceTest, RegistersWithASignedFormThatKeepsEveryValue)
{
    // "&", "=", "+" and the space have a meaning in form encoding. Left unescaped, they would
    // split the value or change it, and the comparison below would fail.
    const QString password = u"Pw&=+ 9x"_qs;
    const TRegisterOutcome outcome = Register(u"player01"_qs, password, u"我的 问题?"_qs, u"a&b=c"_qs);
    EXPECT_EQ(outcome.kind, TRegisterOutcome::roSuccess);
    // The expected icon is miError even for a success.
    EXPECT_EQ(outcome.message, (TAccountMessage{u"提示"_qs, u"注册成功。"_qs, TAccountMessage::miError}));

    const TAccountServiceSimulator::TRequest& request = simulator.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/user/reg");
    EXPECT_EQ(request.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(request.signatureValid);
    EXPECT_EQ(request.fields.value(u"username"_qs), u"player01"_qs);
    EXPECT_EQ(request.fields.value(u"password"_qs), password);
    EXPECT_EQ(request.fields.value(u"question"_qs), u"我的 问题?"_qs);
    EXPECT_EQ(request.fields.value(u"answer"_qs), u"a&b=c"_qs);
    // The operator number the fixture's service was built with, as text.
    EXPECT_EQ(request.fields.value(u"promote_id"_qs), u"7"_qs);
    EXPECT_EQ(request.fields.value(u"type"_qs), u"1"_qs);
    EXPECT_EQ(request.fields.value(u"game_id"_qs), u"1"_qs);
    EXPECT_EQ(request.fields.value(u"appid"_qs), u"10001"_qs);
    // Eight fields are compared above, which leaves room for exactly one more; any further field
    // in the form fails here.
    EXPECT_EQ(request.fields.size(), 9);
    EXPECT_TRUE(simulator.HasAccount(u"player01"_qs));
}

TEST_F(AccountServiceTest, AnExistingAccountIsReported)
{
    simulator.AddAccount(u"player02"_qs);
    const TRegisterOutcome outcome = Register(u"player02"_qs, u"pass"_qs);
    EXPECT_EQ(outcome.kind, TRegisterOutcome::roExists);
    EXPECT_EQ(outcome.message.text, u"注册失败，用户已存在"_qs);
}

TEST_F(AccountServiceTest, AnswersOfTheServiceBecomeOutcomes)
{
    struct TCase
    {
        int status;
        QByteArray contentType;
        QByteArray body;
        TRegisterOutcome::TKind kind;
        QString text;
    };
    // An HTTP error gives its status line as the reason. With status 200 the content type matters:
    // an HTML page counts as a failed connection, an empty JSON answer as roNothing. A message
    // holding both the success word and "用户已存在" reads as an existing account. An object without
    // "msg" gives an empty message, and the row declared as GBK must still be recognised as a
    // success.
    const TCase cases[] = {
        {500, "text/html", "<h1>oops</h1>", TRegisterOutcome::roMessage,
         u"注册失败, 原因:HTTP/1.1 500 Internal Server Error"_qs},
        {404, "text/html", "", TRegisterOutcome::roMessage, u"注册失败, 原因:HTTP/1.1 404 Not Found"_qs},
        {200, "text/html", "<html>maintenance</html>", TRegisterOutcome::roMessage, u"连接服务器失败."_qs},
        {200, "application/json", "", TRegisterOutcome::roNothing, {}},
        {200, "application/json", u"{\"msg\":\"成功? 用户已存在\"}"_qs.toUtf8(), TRegisterOutcome::roExists,
         u"注册失败，用户已存在"_qs},
        {200, "application/json", u"{\"msg\":\"\\u624b\\u673a\\u53f7\\u9519\\u8bef\"}"_qs.toUtf8(),
         TRegisterOutcome::roMessage, u"手机号错误"_qs},
        {200, "application/json", "{\"code\":3}", TRegisterOutcome::roMessage, {}},
        {200, "application/json; charset=gbk", QByteArray::fromHex("7b226d7367223a22d7a2b2e1b3c9b9a6227d"),
         TRegisterOutcome::roSuccess, u"注册成功。"_qs},
    };
    for (const TCase& c : cases) {
        simulator.SetFixedAnswer(c.status, c.contentType, c.body);
        const TRegisterOutcome outcome = Register(u"player03"_qs, u"pass"_qs);
        EXPECT_EQ(outcome.kind, c.kind) << c.status << ' ' << c.body.toStdString();
        EXPECT_EQ(outcome.message.text, c.text) << c.status << ' ' << c.body.toStdString();
        // roNothing is left out because its caption and icon are not pinned.
        if (c.kind != TRegisterOutcome::roNothing) {
            EXPECT_EQ(outcome.message.caption, u"提示"_qs);
            EXPECT_EQ(outcome.message.icon, TAccountMessage::miError);
        }
    }
}

TEST_F(AccountServiceTest, AnUnreachableServiceIsAFailureMessage)
{
    quint16 port = 0;
    {
        // Listening without a port number makes the system choose a free one. The server closes at
        // the end of the block, so the request below goes to a port that was just given up.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    service.SetBaseUrl(u"http://127.0.0.1:%1"_qs.arg(port));
    const TRegisterOutcome outcome = Register(u"player04"_qs, u"pass"_qs);
    EXPECT_EQ(outcome.kind, TRegisterOutcome::roMessage);
    EXPECT_TRUE(outcome.message.text.startsWith(u"注册失败, 原因:"_qs)) << outcome.message.text.toStdString();
    // Some reason must follow the prefix. Its wording is left open, because it is not fixed by
    // this test.
    EXPECT_GT(outcome.message.text.size(), u"注册失败, 原因:"_qs.size());
}

TEST_F(AccountServiceTest, TheRequestHasTheLimitsOfEveryHttpRequest)
{
    // Leading spaces are legal in JSON and the object after them reports success, so only the size
    // limit can turn this answer into a failure.
    simulator.SetFixedAnswer(200, "application/json",
                             QByteArray(TAccountService::kMaxAnswerBytes + 1, ' ') + R"({"msg":"成功"})");
    const struct
    {
        QString baseUrl;
        QString message;
    } cases[] = {
        {simulator.BaseUrl(), u"注册失败, 原因:the answer is larger than 1048576 bytes"_qs},
        {u"ftp://127.0.0.1:%1"_qs.arg(simulator.Port()),
         u"注册失败, 原因:not an http or https address: ftp://127.0.0.1:%1/user/reg"_qs.arg(simulator.Port())},
    };
    for (const auto& c : cases) {
        service.SetBaseUrl(c.baseUrl);
        const TRegisterOutcome outcome = Register(u"player08"_qs, u"pass"_qs);
        EXPECT_EQ(outcome.kind, TRegisterOutcome::roMessage);
        EXPECT_EQ(outcome.message.text, c.message);
    }
    // Only the first case reached the simulator: the ftp address is refused before anything is
    // sent to it.
    EXPECT_EQ(simulator.RequestCount(), 1);
}

TEST_F(AccountServiceTest, OneRegistrationAtATime)
{
    std::optional<TRegisterOutcome> outcome;
    QObject::connect(&service, &TAccountService::RegisterFinished,
                     [&](const TRegisterOutcome& result) { outcome = result; });
    ASSERT_TRUE(service.RegisterAccount(u"player05"_qs, u"pass"_qs, {}, {}));
    EXPECT_TRUE(service.Busy());
    // The second call is turned down, not queued: the simulator has seen one request by the end.
    EXPECT_FALSE(service.RegisterAccount(u"player06"_qs, u"pass"_qs, {}, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }));
    EXPECT_FALSE(service.Busy());
    EXPECT_EQ(simulator.RequestCount(), 1);
}

TEST_F(AccountServiceTest, TheLogTellsTheStagesWithoutThePasswordTheAnswerOrTheKey)
{
    const QString password = u"S3cr&t=pw"_qs;
    // The security answer recovers the password: it is as secret as the password.
    const QString answer = u"Ans-w3r-秘"_qs;
    // The service echoes both back; that must not reach the log either.
    simulator.SetFixedAnswer(
        200, "application/json",
        u"{\"msg\":\"注册成功\",\"password\":\"%1\",\"answer\":\"%2\"}"_qs.arg(password, answer).toUtf8());
    LogCapture log;
    Register(u"player07"_qs, password, u"q"_qs, answer);
    const std::vector<std::string>& lines = log.Stop();
    const std::string key(deployment::kRegisterSignKey);
    for (const std::string& line : lines) {
        // The whole password would not be found in its percent-encoded form, where "&" and "=" are
        // replaced. The fragment "S3cr" has no such characters and catches that form too;
        // "Ans-w3r" does the same for the answer.
        EXPECT_EQ(line.find(password.toStdString()), std::string::npos) << line;
        EXPECT_EQ(line.find("S3cr"), std::string::npos) << line;
        EXPECT_EQ(line.find(answer.toStdString()), std::string::npos) << line;
        EXPECT_EQ(line.find("Ans-w3r"), std::string::npos) << line;
        EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
    // An empty log would pass the loop above, so the stages have to be shown to be present.
    for (const char* stage : {"排序前 ", "排序后 ", "输出加密前字符串 ", "sing ", "完成 ", "注册账号 "}) {
        EXPECT_TRUE(log.HasContaining(stage)) << stage;
    }
    EXPECT_TRUE(log.HasContaining("password=******"));
    // The text to be signed lists its fields in alphabetical order, with the secret values masked
    // but their names kept.
    EXPECT_TRUE(log.HasContaining("输出加密前字符串 answer=******&appid=10001&game_id=1&password=******&promote_id=7"));
}

} // namespace
