/*
 * Runs one measurement under a call's cancellation, which is tested once before the file is
 * touched and then at each progress report.
 */
#include "mcp/MeasureForCall.h"

namespace tamblet::mcp
{
namespace
{
/** Passes the call's cancellation on to the Measurer at every whole percent. */
class CancelWatch final : public AnalysisObserver
{
public:
    CancelWatch (Measurer& m, const CallContext& c) : measurer (m), context (c) {}

    void progress (double) override
    {
        // Reads the context, not the measurer, because the context still remembers a cancel that
        // came before the meters started.
        if (context.cancelled())
            measurer.cancel();
    }

    bool wantsPartial() override { return false; }
    void partial (LoudnessReport) override {}

private:
    Measurer& measurer;
    const CallContext& context;
};
} // namespace

MeasureOutcome measureForCall (Measurer& measurer, const std::string& path, const CallContext& context, WaveTrace trace)
{
    // Built by hand, so a cancelled call never opens the file.
    if (context.cancelled())
    {
        MeasureOutcome outcome;
        outcome.error = "cancelled";
        outcome.failure = MeasureFailure::cancelled;
        return outcome;
    }
    CancelWatch watch (measurer, context);
    return measurer.measure (path, &watch, trace);
}
} // namespace tamblet::mcp
