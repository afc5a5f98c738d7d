#pragma once

#include "mcp/CallContext.h"

#include <string>
#include <vector>

namespace tamblet::mcp::test
{
/** A call context that keeps every progress report and says cancelled when told to. */
class RecordingContext final : public CallContext
{
public:
    struct Report
    {
        int done;
        int total;
        std::string message;
    };

    void progress (int done, int total, const std::string& message) override { reports.push_back ({ done, total, message }); }
    bool cancelled() const override { return isCancelled; }

    std::vector<Report> reports;
    bool isCancelled = false;
};
} // namespace tamblet::mcp::test
