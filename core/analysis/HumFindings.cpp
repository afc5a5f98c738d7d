/*
 * Grades the stored readings and candidate rows of one hum analysis into a single finding, in one
 * of two modes. A pass over at most two channels turns each verdict code into a possible reason
 * for not grading and, in the plain mode, offers that channel's own line. The wandered mode
 * instead offers lines from the candidate rows of usable channels. Both modes then share the best
 * line, the prominence threshold and the power measure, and part again where confidence and
 * warning are settled.
 */
#include "core/analysis/HumFindings.h"

#include "core/analysis/FindingGrading.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t candidateColumns = 36;

// Columns of a "candidates" row.
constexpr std::size_t channelColumn = 0;
// These offsets must follow the order in which putCandidate fills a row: 2 is the candidate's
// found flag, 16 and 17 its stable and confirmed flags. Its accepted peak starts at 18, so 18 is
// found, 19 prominent, 22 frequency, 23 power and 26 prominence.
constexpr std::size_t seenColumn = 2;
constexpr std::size_t excludedA = 16;
constexpr std::size_t excludedB = 17;
constexpr std::size_t neededA = 18;
constexpr std::size_t neededB = 19;
constexpr std::size_t frequencyColumn = 22;
constexpr std::size_t toneColumn = 23;
constexpr std::size_t prominenceColumn = 26;

struct Line
{
    bool chosen = false;
    double prominence = 0.0;
    double fundamental = 0.0;
    bool toneKnown = false;
    double tonePower = 0.0;

    void offer (double p, double hz, bool known, double tone) noexcept
    {
        // The first offer is taken whatever its value. Later ones must be strictly more prominent,
        // so a tie keeps the earlier line: offers of 12, 12 and 15 dB keep the first, then the
        // third.
        if (chosen && ! (p > prominence))
            return;
        *this = { true, p, hz, known, tone };
    }
};

struct Candidates
{
    const double* values = nullptr;
    std::uint64_t rows = 0;

    const double* row (std::uint64_t r) const noexcept { return values + r * candidateColumns; }

    bool channelHasSeenLine (std::uint32_t channel) const noexcept
    {
        for (std::uint64_t r = 0; r < rows; ++r)
            if (row (r)[channelColumn] == static_cast<double> (channel) && row (r)[seenColumn] > 0.5)
                return true;
        return false;
    }
};

// The channel's hum verdict: the first present "reason" reading, truncated; 4 (no verdict)
// without one.
double verdictCode (const AnalysisItem& item, std::uint32_t channel) noexcept
{
    char name[64];
    const Observation* o = findFiniteReading (item.readings, item.readingCount, detail::channelName ("reason", channel, name));
    return o != nullptr ? std::trunc (o->value) : 4.0;
}

// The reason a channel's verdict gives the finding when no line is found, or none.
MeasureReason unmeasuredReason (double code, std::uint32_t channel, const Candidates& candidates) noexcept
{
    if (code == 0.0 || code == 9.0 || code == 6.0 || code == 10.0 || code == 11.0)
        return MeasureReason::none;
    if (code == 4.0)
        return MeasureReason::tooShort;
    if (code == 5.0)
        return MeasureReason::nonFinite;
    // With one stretch or too few eligible ones, the channel counts as unmeasured only if one of
    // its candidate rows has the found flag set; otherwise it gives no reason.
    if (code == 7.0 || code == 8.0)
        return candidates.channelHasSeenLine (channel) ? MeasureReason::noSignal : MeasureReason::none;
    return MeasureReason::unsupported; // 1, 2, 3, above 11, and codes no verdict has
}

std::optional<double> firstPresent (const AnalysisItem& item, std::string_view reading, std::uint32_t channel) noexcept
{
    char name[64];
    const Observation* o = findFiniteReading (item.readings, item.readingCount, detail::channelName (reading, channel, name));
    if (o == nullptr)
        return std::nullopt;
    return o->value;
}
} // namespace

Finding gradeHum (const FindingContext& context, bool wandered) noexcept
{
    Finding f = findingClass (context, wandered ? "humWandered" : "hum", HandledBy::person);
    const AnalysisItem* item = findingItem (context, AnalysisKind::hum);
    if (item == nullptr)
    {
        detail::notGraded (f, MeasureReason::pending);
        return f;
    }
    const bool notRunWithReadings = item->state == ItemState::notRun && item->readingCount > 0
                                    && item->readings != nullptr;
    if (item->state != ItemState::done && ! notRunWithReadings)
    {
        detail::notGraded (f, item->reason);
        return f;
    }

    const NodeRef observations = detail::tuningRoot (context).child ("observations");
    const NodeRef tuning = observations.child ("hum");
    const double fromProminence = tuning.child ("fromProminenceDb").number();
    const double fullAtProminence = tuning.child ("fullAtProminenceDb").number();

    // The row count is set back to zero when there is no array, because the row loops trust it and
    // don't test the pointer.
    Candidates candidates;
    const ObservationArray* array = detail::findingArray (item, "candidates", candidateColumns, candidates.rows);
    if (array != nullptr)
        candidates.values = array->values;
    else
        candidates.rows = 0;

    Line line;
    MeasureReason unmeasured = MeasureReason::none;
    bool usable[2] {};
    for (std::uint32_t n = 0; n < std::min<std::uint32_t> (context.channels, 2); ++n)
    {
        const double code = verdictCode (*item, n);
        // The first channel with a reason wins: codes 4 and 5 on the two channels report tooShort.
        if (unmeasured == MeasureReason::none)
            unmeasured = unmeasuredReason (code, n, candidates);
        usable[n] = code == 0.0 || code == 9.0;
        if (wandered || code != 0.0)
            continue;
        const std::optional<double> prominence = firstPresent (*item, "prominenceDb", n);
        const std::optional<double> fundamental = firstPresent (*item, "fundamentalHz", n);
        const std::optional<double> tone = firstPresent (*item, "tonePower", n);
        if (prominence && fundamental)
            line.offer (*prominence, *fundamental, tone.has_value(), tone.value_or (0.0));
    }

    if (wandered)
        for (std::uint64_t r = 0; r < candidates.rows; ++r)
        {
            const double* row = candidates.row (r);
            const bool ofUsableChannel = (row[channelColumn] == 0.0 && usable[0]) || (row[channelColumn] == 1.0 && usable[1]);
            // Takes lines whose accepted peak was found and prominent but whose candidate is
            // neither stable nor confirmed. The finite check matters because a NaN taken as the
            // first offer would win every later comparison and stay.
            if (ofUsableChannel && row[neededA] > 0.5 && row[neededB] > 0.5 && ! (row[excludedA] > 0.5)
                && ! (row[excludedB] > 0.5) && std::isfinite (row[prominenceColumn]))
                line.offer (row[prominenceColumn], row[frequencyColumn], std::isfinite (row[toneColumn]), row[toneColumn]);
        }

    // A prominence equal to the threshold passes. When no line passes, a reason noted from either
    // channel outranks absence, even if the other channel was measured in full.
    if (! line.chosen || fromProminence > line.prominence)
    {
        if (unmeasured != MeasureReason::none)
            detail::notGraded (f, unmeasured);
        else
            f.state = FindingState::absent;
        return f;
    }

    f.value1 = line.fundamental;
    f.value2 = line.prominence;
    double severity = 0.0;
    // The ratio and its logarithm need both powers above zero; without them severity stays 0. A
    // tone power of 0.001 against a programme of 0.1 gives 10 * log10(0.01) = -20 dB.
    if (line.toneKnown && line.tonePower > 0.0)
    {
        const ReadingLookup programme = lookupReading (findingItem (context, AnalysisKind::traces), "programmeMeanSquare");
        if (programme.present && programme.value > 0.0)
        {
            f.value3 = 10.0 * portableLog10 (line.tonePower / programme.value);
            severity = severityRamp (f.value3, tuning.child ("fromPowerDb").number(), tuning.child ("fullAtPowerDb").number());
        }
    }
    const double confidence = severityRamp (line.prominence, fromProminence, fullAtProminence);

    if (wandered)
    {
        // Only the ceiling comes from the humWandered table; the thresholds above are those of hum
        // in both modes. With a ceiling of 0.5, a confidence of 0.8 is passed on as 0.5.
        const double ceiling = observations.child ("humWandered").child ("confidenceCeiling").number();
        markDoubtful (context, f, std::min (ceiling, confidence), severity);
        return f;
    }
    markDoubtful (context, f, confidence, severity);
    // Has to follow markDoubtful, whose doubtful flag it reads: a doubtful hum is not raised,
    // however severe.
    if (! f.doubtful && severity >= tuning.child ("warningFromSeverity").number())
        detail::raiseToWarning (f);
    return f;
}
} // namespace vantrel::session
