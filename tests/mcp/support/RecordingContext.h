#pragma once

#include "mcp/CallContext.h"

#include <string>
#include <vector>

namespace tamblet::mcp::test
{
/** A call context that keeps every progress report and says cancelled when told to, or from its
    `cancelFromQuestion`-th question on (a cancel that comes while the call runs). */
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
    bool cancelled() const override
    {
        ++questions;
        return isCancelled || (cancelFromQuestion > 0 && questions >= cancelFromQuestion);
    }

    std::vector<Report> reports;
    bool isCancelled = false;
    int cancelFromQuestion = 0;
    mutable int questions = 0;
};
} // namespace tamblet::mcp::test
