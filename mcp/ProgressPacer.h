#pragma once

#include "mcp/CallContext.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tamblet::mcp
{
/** Paces a long call's progress reports: in thousandths of 1000, never falling, at most one a
    second. The start counts as a report, so a call that ends within a second sends only its
    first message. */
class ProgressPacer
{
public:
    /** A steady clock's time in nanoseconds. */
    using Clock = std::function<std::int64_t()>;

    /** The steady clock of this system. */
    static std::int64_t steadyNanoseconds();

    /** Reports 0 of 1000 with the opening message and notes the time. Each later report says the
        prefix, the whole per cent and "%". */
    ProgressPacer (CallContext& context, const std::string& opening, std::string prefix, Clock clock = steadyNanoseconds);

    /** Reports the fraction done (clamped to 0..1) when it has grown by a thousandth since the
        last report and a second has passed since then; otherwise nothing. */
    void offer (double fraction);

private:
    CallContext& context;
    std::string prefix;
    Clock clock;
    int lastThousandths = 0;
    std::int64_t lastTime = 0;
};
} // namespace tamblet::mcp
