/*
 * Stands in for the user interface behind a login connection: each call is appended to a public
 * vector in order of arrival, so tests can compare whole sequences or clear them midway, and small
 * helpers read the latest entry.
 */
#pragma once

#include "accounts/LoginHost.h"

#include <QString>

#include <utility>
#include <vector>

// The controller's side of the login-server connection, recording what the connection asks of it.
class RecordingHost : public IuLoginHost
{
public:
    struct TStatus
    {
        int kind;
        QString text;
    };

    void PrintStatus(TStatusLevel level, const QString& text) override
    {
        statuses.push_back({static_cast<int>(level), text});
    }
    void EnableActionButtons(bool enable) override { buttons.push_back(enable); }
    void AccountReply(int ident, int recog) override { replies.emplace_back(ident, recog); }

    QString LastStatus() const { return statuses.empty() ? QString() : statuses.back().text; }
    // -1 means that no status has come yet, which keeps it apart from the real kinds that the
    // tests expect, 0 to 2.
    int LastKind() const { return statuses.empty() ? -1 : statuses.back().kind; }
    // Also false before the first switch; a test that must tell the two apart compares buttons
    // itself.
    bool ButtonsEnabled() const { return !buttons.empty() && buttons.back(); }

    std::vector<TStatus> statuses;
    std::vector<bool> buttons;
    std::vector<std::pair<int, int>> replies;
};
