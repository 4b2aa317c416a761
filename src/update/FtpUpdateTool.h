#pragma once

#include "update/UpdateTool.h"

// FTP entries are not fetched: they always end with "更新失败：<FileName>".
class TFtpUpdateTool : public TUpdateTool
{
public:
    using TUpdateTool::TUpdateTool;
    qint64 GetTotal() const override { return 0; }
    bool Download() override { return false; }
};
