/*
 * Compares a master's wave peaks with the original's and reduces them to two figures in dB: the
 * lift, a typical gain, and the spread, how far the column differences range around it. peakRatio
 * supplies the gain, deltaStats derives both figures from it, and deltaReadouts turns them into
 * text. The two caches keep results between calls, keyed on the reports' addresses and point
 * counts. columnsFor and columnDelta do the same comparison for a chosen time range, one column at
 * a time. A figure that cannot be computed stays empty up to the readout, where it becomes a dash.
 */
#include "brimvale/screens/desk/DeltaStats.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/Theme.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tamblet::brimvale
{
namespace
{
/** Peaks at or below this (about -34 dBFS) are silence: they count neither in the ratio nor in
    the delta, so that noise floors and fades do not drive the figures. */
constexpr float soundThreshold = 0.02f;

/** The statistics read the whole track at this many columns. */
constexpr int statsColumns = 1000;

const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

// The span borrows the report's points, so the report must outlive it. A report without wave
// columns gives an empty span, which callers need not tell apart from a trace of no points.
std::span<const dorvel::TracePoint> waveTrace (const LoudnessReport& report) noexcept
{
    if (! report.waveColumns.has_value())
        return {};
    return *report.waveColumns;
}

// Addresses catch a swapped report, and the point counts catch one whose trace arrived or grew in
// place. The stored pointers are compared but not dereferenced, so they may outlive their reports.
bool keysDiffer (const LoudnessReport* original, const LoudnessReport* master, std::size_t originalPoints,
                 std::size_t masterPoints, const LoudnessReport& originalReport, const LoudnessReport& masterReport)
{
    return original != &originalReport || master != &masterReport || originalPoints != wavePoints (originalReport)
        || masterPoints != wavePoints (masterReport);
}
} // namespace

std::size_t wavePoints (const LoudnessReport& report) noexcept
{
    return waveTrace (report).size();
}

std::optional<double> peakRatio (const LoudnessReport& original, const LoudnessReport& master)
{
    const auto o = waveTrace (original);
    const auto m = waveTrace (master);
    // Points are paired by index here, and the tail of the longer trace is ignored.
    const std::size_t n = std::min (o.size(), m.size());

    std::vector<float> ratios;
    ratios.reserve (n);
    for (std::size_t i = 0; i < n; ++i)
        if (o[i].peak > soundThreshold && m[i].peak > soundThreshold)
            ratios.push_back (m[i].peak / o[i].peak);
    if (ratios.empty())
        return std::nullopt;

    // Takes the ratio about 85 % of the way up the sorted list: with 20 ratios k is 17, the 18th
    // smallest, and with a single one it is 0. A few extreme peaks at the top thus do not set the
    // gain.
    const std::size_t k = std::min (static_cast<std::size_t> (std::floor (0.85 * static_cast<double> (ratios.size()))),
                                    ratios.size() - 1);
    // Puts the k-th smallest ratio in its sorted place without sorting the rest, which is why the
    // order of the list is lost.
    std::nth_element (ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t> (k), ratios.end());
    const double ratio = ratios[k];
    return ratio > 0.0 ? ratio : 1.0;
}

// Nearest-rank percentile: the result is one of the values, with no interpolation. The vector is
// taken by value because the selection reorders it. For 10 values, p = 0.95 gives rank 10, the
// largest, and p = 0.05 gives rank 1, the smallest.
std::optional<double> percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return std::nullopt;
    const double n = static_cast<double> (values.size());
    const double rank = std::ceil (n * p);
    // A rank that is not a number (p NaN) is taken as the first, like a rank of 0.
    const auto r = static_cast<std::size_t> (std::isnan (rank) ? 1.0 : std::clamp (rank, 1.0, n));
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (r - 1), values.end());
    return values[r - 1];
}

DeltaStats deltaStats (const LoudnessReport& original, const LoudnessReport& master)
{
    DeltaStats stats;
    const auto ratio = peakRatio (original, master);
    // A ratio of 2 is a lift of about 6.02 dB. It is set before the length is checked, so the lift
    // can be known while the spread is not.
    if (ratio.has_value())
        stats.lift = 20.0 * std::log10 (*ratio);

    const double length = original.seconds;
    // The negated comparison also turns away a NaN length.
    if (! (length > 0.0) || ! std::isfinite (length))
        return stats;

    // The master's trace is read over the original's length too, so that columns pair up in time.
    const auto o = dorvel::traceColumns (waveTrace (original), original.waveColumnSeconds, 0.0, length, statsColumns);
    const auto m = dorvel::traceColumns (waveTrace (master), master.waveColumnSeconds, 0.0, length, statsColumns);
    const double d = ratio.value_or (1.0);

    std::vector<double> values;
    values.reserve (std::min (o.size(), m.size()));
    for (std::size_t i = 0; i < o.size() && i < m.size(); ++i)
    {
        // A master's column is kept however quiet it is, as long as its peak is above 0, since the
        // logarithm needs a positive value.
        if (o[i].peak < soundThreshold || ! (m[i].peak > 0.0f))
            continue;
        // This is columnDelta's formula, so a change to one belongs in both. An original peak of
        // 0.25 and a master peak of 0.5 give 0 dB when d is 2.
        values.push_back (20.0 * std::log10 ((static_cast<double> (m[i].peak) / d) / static_cast<double> (o[i].peak)));
    }

    const auto p95 = percentile (values, 0.95);
    // The list is no longer needed after this call and can be moved; the call before it had to
    // work on a copy.
    const auto p05 = percentile (std::move (values), 0.05);
    if (p95.has_value() && p05.has_value())
        stats.spread = *p95 - *p05;
    return stats;
}

// The reference points into the cache, so its figures change when a later call with other reports
// recomputes them.
const DeltaStats& DeltaStatsCache::get (const LoudnessReport& originalReport, const LoudnessReport& masterReport)
{
    if (keysDiffer (original, master, originalPoints, masterPoints, originalReport, masterReport))
    {
        stats = deltaStats (originalReport, masterReport);
        original = &originalReport;
        master = &masterReport;
        originalPoints = wavePoints (originalReport);
        masterPoints = wavePoints (masterReport);
    }
    return stats;
}

double RatioCache::get (const LoudnessReport& originalReport, const LoudnessReport& masterReport)
{
    if (keysDiffer (original, master, originalPoints, masterPoints, originalReport, masterReport))
    {
        // Without a pair of sounding peaks the ratio is 1, which leaves the master's level as it
        // is when divided out.
        ratio = peakRatio (originalReport, masterReport).value_or (1.0);
        original = &originalReport;
        master = &masterReport;
        originalPoints = wavePoints (originalReport);
        masterPoints = wavePoints (masterReport);
    }
    return ratio;
}

std::vector<dorvel::TraceColumn> columnsFor (const LoudnessReport& report, double from, double to, int count,
                                             dorvel::SampleSource* samples)
{
    auto columns = dorvel::traceColumns (waveTrace (report), report.waveColumnSeconds, from, to, count);
    // Closer in than two points a column the stored trace is too coarse: the audio is read instead.
    if (samples != nullptr && count > 0 && 2.0 * report.waveColumnSeconds > (to - from) / count)
        dorvel::fileTraceColumns (columns, *samples, from, to, 0);
    return columns;
}

std::optional<double> columnDelta (const dorvel::TraceColumn& original, const dorvel::TraceColumn& master,
                                   double ratio) noexcept
{
    // Empty rather than 0 dB, so that a silent column is not mistaken for an unchanged one.
    if (original.peak < soundThreshold || ! (master.peak > 0.0f) || ! (ratio > 0.0))
        return std::nullopt;
    return 20.0 * std::log10 (static_cast<double> (master.peak) / ratio / static_cast<double> (original.peak));
}

std::array<ReadoutItem, 2> deltaReadouts (const DeltaStats& stats)
{
    juce::String lift = emDash;
    if (stats.lift.has_value())
    {
        const double value = *stats.lift;
        // The sign is chosen from the unrounded value and the digits from its magnitude, so a lift
        // of 0.04 or -0.04 reads 0.0 without a sign, and -3.2 gets the theme's minus.
        const juce::String sign = value >= 0.05 ? juce::String ("+") : value <= -0.05 ? dorvel::minusSign : juce::String();
        lift = sign + juce::String (vantrel::session::formatFixed (std::fabs (value), 1));
    }
    juce::String spread = emDash;
    if (stats.spread.has_value())
        spread = juce::String (vantrel::session::formatFixed (std::fabs (*stats.spread), 1));
    return { { { lift, dorvel::deltaBlueColour }, { spread, dorvel::deltaRedColour } } };
}
} // namespace tamblet::brimvale
