/*
 * Stands in for both interfaces that the retrieval talks to, so one object can be passed as host
 * and as status sink. Calls are counted and statuses kept in order, while a fill also notes what
 * had happened before it; tests read the public fields afterwards.
 */
#pragma once

#include "core/ServerDirectoryHost.h"
#include "core/StatusLine.h"
#include "directory/ServerInfo.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// The controller's side of the retrieval, recording what it is asked to do.
class RecordingDirectoryHost : public IServerDirectoryHost, public IStatusSink
{
public:
    void Print(TStatusLevel level, const QString& text) override { statuses.emplace_back(level, text); }
    void LoadSetting() override
    {
        ++loadSettingCalls;
        // Lets a test change the options at this moment, as a settings file would.
        if (onLoadSetting) {
            onLoadSetting();
        }
    }
    void FillServerTree() override
    {
        ++fillTreeCalls;
        serversWhenFilled = info.ServerList.Count();
        settingsReadBeforeFill = loadSettingCalls > 0;
    }
    TServerInfo& ServerInfo() override { return info; }
    ClientDisplayOptions& DisplayOptions() override { return options; }

    std::vector<QString> StatusTexts() const
    {
        std::vector<QString> texts;
        for (const auto& status : statuses) {
            texts.push_back(status.second);
        }
        return texts;
    }

    TServerInfo info;
    ClientDisplayOptions options;
    std::vector<std::pair<TStatusLevel, QString>> statuses;
    int loadSettingCalls = 0;
    int fillTreeCalls = 0;
    // Tells a tree that was not filled from one filled with 0 servers.
    int serversWhenFilled = -1;
    bool settingsReadBeforeFill = false;
    std::function<void()> onLoadSetting;
};
