#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The limit a landing model's run scan holds a level difference to. */
struct ExcessLimit
{
    std::int32_t kind = 0;              ///< 1..4; any other kind opens nothing
    std::int64_t count = 0;             ///< nothing opens unless above 0
    double limit = std::numeric_limits<double>::quiet_NaN();
    double secondary = std::numeric_limits<double>::quiet_NaN();
    double margin = 0.0;
};

/** One run of a landing model's scan, as `openExcessRun` opens it. */
struct ExcessRunRecord
{
    std::uint8_t open = 0;
    std::int64_t length = 0;            ///< counts of the run, cleared when it opens
    std::int64_t overCount = 0;
    double startValue = 0.0;
    double startDifference = 0.0;
    double currentValue = 0.0;
    double currentDifference = 0.0;
    double peakValue = 0.0;
    double peakDifference = 0.0;
    double threshold = 0.0;
};

/** The landing model's score of an opened run. */
using ExcessRunScore = double (*) (const ExcessLimit& limit, const ExcessRunRecord& run, void* user);

/** What the landing model's run scan hands `openExcessRun`: two level arrays whose difference
    plus the offset is compared with the limit, the value array, the scan's current index, the
    run record to open and the model's score. */
struct ExcessRunContext
{
    const double* levelsA = nullptr;
    const double* levelsB = nullptr;
    double offset = 0.0;
    ExcessLimit limit;
    ExcessRunRecord run;
    const double* values = nullptr;
    std::int64_t length = 0;            ///< entries of each of the three arrays
    std::int64_t current = 0;
    ExcessRunScore score = nullptr;
    void* scoreUser = nullptr;
};

/** Opens the context's run record at `index` when the limit is at least the level difference
    there, with the threshold of its kind, and returns the model's score of it. NaN when nothing
    opens (a kind other than 1..4, a count of 0, a limit that is not a number, an index
    outside the arrays, a difference above the limit), for a kind-4 run whose difference already reaches limit - margin, or
    without a score. */
double openExcessRun (ExcessRunContext& context, std::int64_t index) noexcept;
} // namespace vantrel::session
