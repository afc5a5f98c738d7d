/*
 * Grades findings about level and sample format: clipping, DC offset, unused bits, silence at the
 * edges, low loudness and limiting. Each grader follows the same path: it looks up readings of one
 * or more analysis items, gives up with a reason if a needed one is missing, stores its measured
 * values, and returns absent when the tuning threshold is not reached. Otherwise it passes a
 * severity to markDoubtful with a confidence of 1.0. Two graders then choose a stronger class,
 * which depends on the doubtful flag and so must come last.
 */
#include "core/analysis/LevelFindings.h"

#include "core/analysis/FindingGrading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
NodeRef observationsTable (const FindingContext& context, std::string_view finding) noexcept
{
    return detail::tuningRoot (context).child ("observations").child (finding);
}

std::uint32_t channelsLookedAt (const FindingContext& context) noexcept
{
    // The limit of two also protects the two-element offsets array in gradeDcOffset.
    return std::min<std::uint32_t> (context.channels, 2);
}

// The instants of the first clipped runs in time, each at least a second after the one before,
// from the first column (a run's first frame) of the item's "clips" rows.
void keepClipInstants (const FindingContext& context, const AnalysisItem* item, Finding& f) noexcept
{
    std::uint64_t rows = 0;
    const ObservationArray* clips = detail::findingArray (item, "clips", 6, rows);
    // Instants are optional detail: without a finished item, clip rows or a sample rate to divide
    // by, the finding simply keeps none.
    if (! detail::itemIn (item, ItemState::done) || clips == nullptr || context.sampleRate == 0)
        return;

    const double rate = static_cast<double> (context.sampleRate);
    // Minus infinity lets the first pass accept a run at any time.
    double bound = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < f.instants.size(); ++k)
    {
        bool picked = false;
        double earliest = 0.0;
        // Each pass scans all rows for the earliest run at or after the bound, so the rows need
        // not be sorted. Runs at 0.5, 1.0, 1.5 and 4.0 s yield 0.5, 1.5 and 4.0 while slots
        // remain; 1.0 is under a second after 0.5.
        for (std::uint64_t r = 0; r < rows; ++r)
        {
            const double at = clips->values[r * 6] / rate;
            if (at >= bound && (! picked || at < earliest))
            {
                earliest = at;
                picked = true;
            }
        }
        if (! picked)
            return;
        f.instants[k] = earliest;
        ++f.detailCount;
        bound = earliest + 1.0;
    }
}
} // namespace

Finding gradeClipping (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "clipping", HandledBy::person);
    const AnalysisItem* item = findingItem (context, AnalysisKind::clipRuns);
    const ReadingLookup runs = lookupReading (item, "runCount");
    if (! runs.present)
    {
        detail::notGraded (f, runs.reason);
        return f;
    }
    if (runs.value <= 0.0)
    {
        f.state = FindingState::absent;
        return f;
    }

    const double seconds = sourceSeconds (context);
    f.value1 = runs.value;
    // Clipped runs per minute: 30 runs in 120 seconds give 15. An unknown length gives 0 instead
    // of a division by zero.
    f.value2 = seconds > 0.0 ? runs.value * 60.0 / seconds : 0.0;

    if (context.frames != 0)
    {
        const double frames = static_cast<double> (context.frames);
        for (std::uint32_t n = 0; n < channelsLookedAt (context); ++n)
        {
            char name[64];
            const ReadingLookup clipped = lookupReading (item, detail::channelName ("clippedSamples", n, name));
            // Keeps the worst channel's share, not the sum: 480 clipped samples in 48000 frames is
            // 0.01, whatever the other channel adds below that. A channel without the reading is
            // passed over, and severity then rests on the rest.
            if (clipped.present)
                f.value3 = std::max (f.value3, clipped.value / frames);
        }
    }

    keepClipInstants (context, item, f);

    const double fullAt = observationsTable (context, "clipping").child ("fullAtShareOfProgramme").number();
    markDoubtful (context, f, 1.0, severityRamp (f.value3, 0.0, fullAt));
    return f;
}

Finding gradeDcOffset (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "dcOffset", HandledBy::hpf);
    const std::uint32_t c = channelsLookedAt (context);
    if (c == 0)
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }

    const AnalysisItem* item = findingItem (context, AnalysisKind::clipRuns);
    double offsets[2] {};
    double largest = 0.0;
    for (std::uint32_t n = 0; n < c; ++n)
    {
        char name[64];
        const ReadingLookup offset = lookupReading (item, detail::channelName ("dcOffset", n, name));
        // One missing channel leaves the whole finding ungraded, since the largest offset could be
        // in that channel.
        if (! offset.present)
        {
            detail::notGraded (f, offset.reason);
            return f;
        }
        offsets[n] = offset.value;
        // Compares magnitudes, so offsets of -0.02 and 0.01 give 0.02, while value2 and value3
        // below keep the signs. For a mono source the second offset stays 0.
        largest = std::max (largest, std::abs (offset.value));
    }

    f.value1 = largest;
    f.value2 = offsets[0];
    f.value3 = offsets[1];
    f.detailCount = c;

    const NodeRef tuning = observationsTable (context, "dcOffset");
    const double from = tuning.child ("from").number();
    if (largest < from)
    {
        f.state = FindingState::absent;
        return f;
    }
    markDoubtful (context, f, 1.0, severityRamp (largest, from, tuning.child ("fullAt").number()));
    if (f.doubtful)
        return f;
    // The error limit is tried first, because an offset that reaches it may also reach the warning
    // limit and would otherwise stop there.
    if (largest >= tuning.child ("errorFrom").number())
        f.findingClass = config::FindingClass::error;
    else if (largest >= tuning.child ("warningFrom").number())
        detail::raiseToWarning (f);
    return f;
}

Finding gradeBitsUnused (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "bitsUnused", HandledBy::person);
    const std::uint32_t c = channelsLookedAt (context);
    if (c == 0)
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }

    const AnalysisItem* item = findingItem (context, AnalysisKind::forensics);
    // Infinity is only the start for the minimum; with at least one channel and each reading
    // present, it is replaced before use.
    double zeroBits = std::numeric_limits<double>::infinity();
    for (std::uint32_t n = 0; n < c; ++n)
    {
        char name[64];
        const ReadingLookup bits = lookupReading (item, detail::channelName ("grid.alwaysZeroLowBits", n, name));
        if (! bits.present)
        {
            detail::notGraded (f, bits.reason);
            return f;
        }
        // A low bit counts as unused only if it is zero in each channel, hence the minimum: 8 and
        // 6 zero bits give 6.
        zeroBits = std::min (zeroBits, bits.value);
    }
    // Checked after the readings, so a missing reading's own reason is reported before an unknown
    // bit depth.
    if (context.bitDepth == 0)
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }

    const NodeRef tuning = observationsTable (context, "bitsUnused");
    const double depthBits = tuning.child ("depthBits").number();
    f.value1 = static_cast<double> (context.bitDepth) - zeroBits;
    f.value2 = static_cast<double> (context.bitDepth);
    f.value3 = depthBits;
    // Measured against the tuned depth, not the file's own. With depthBits at 24, a 24-bit file
    // with 8 zero bits and a 16-bit file with none both use 16 bits and are 8 short.
    const double bitsShort = depthBits - f.value1;
    const double from = tuning.child ("fromBitsShort").number();
    if (bitsShort < from)
    {
        f.state = FindingState::absent;
        return f;
    }
    markDoubtful (context, f, 1.0, severityRamp (bitsShort, from, tuning.child ("fullAtBitsShort").number()));
    if (! f.doubtful && bitsShort >= tuning.child ("errorFromBitsShort").number())
        f.findingClass = config::FindingClass::error;
    return f;
}

Finding gradeEdgeSilence (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "edgeSilence", HandledBy::person);
    const AnalysisItem* item = findingItem (context, AnalysisKind::traces);
    const ReadingLookup rate = lookupReading (item, "sampleRate");
    const ReadingLookup leading = lookupReading (item, "leadingSilenceSamples");
    const ReadingLookup trailing = lookupReading (item, "trailingSilenceSamples");
    const ReadingLookup leadingValid = lookupReading (item, "leadingSilenceValid");
    const ReadingLookup trailingValid = lookupReading (item, "trailingSilenceValid");

    if (! rate.present)
    {
        detail::notGraded (f, rate.reason);
        return f;
    }
    // The rate divides both sample counts below, so zero or less can't be graded.
    if (rate.value <= 0.0)
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }
    // The reasons are taken edge by edge, each edge's samples before its validity.
    for (const ReadingLookup* r : { &leading, &leadingValid, &trailing, &trailingValid })
        if (! r->present)
        {
            detail::notGraded (f, r->reason);
            return f;
        }
    // Both edges must be valid even though only the longer one sets the severity. The negated
    // comparisons also reject a NaN.
    if (! (leadingValid.value > 0.5) || ! (trailingValid.value > 0.5))
    {
        detail::notGraded (f, MeasureReason::nonFinite);
        return f;
    }

    f.value1 = leading.value / rate.value;
    f.value2 = trailing.value / rate.value;
    // The edges are compared, not added: 96000 leading samples at 48000 Hz are 2 seconds, and a
    // trailing 0.5 seconds leaves the result at 2.
    const double longer = std::max (f.value1, f.value2);
    const NodeRef tuning = observationsTable (context, "edgeSilence");
    const double from = tuning.child ("fromSeconds").number();
    if (longer < from)
    {
        f.state = FindingState::absent;
        return f;
    }
    markDoubtful (context, f, 1.0, severityRamp (longer, from, tuning.child ("fullAtSeconds").number()));
    return f;
}

Finding gradeTooQuiet (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "tooQuiet", HandledBy::person);
    const ReadingLookup integrated = lookupReading (findingItem (context, AnalysisKind::loudness), "integratedLufs");
    if (! integrated.present)
    {
        detail::notGraded (f, integrated.reason);
        return f;
    }

    const NodeRef quiet = detail::tuningRoot (context).child ("input").child ("quiet");
    const double warningLufs = quiet.child ("warningLufs").number();
    const double gainOnlyLufs = quiet.child ("gainOnlyLufs").number();
    const double lufs = integrated.value;
    f.value1 = lufs;
    // A loudness exactly at the warning level is still absent; only lower values go on.
    if (lufs >= warningLufs)
    {
        f.state = FindingState::absent;
        return f;
    }
    f.value2 = gainOnlyLufs > lufs ? 1.0 : 0.0;
    // The ramp is reached only when gainOnlyLufs <= lufs < warningLufs, so its upper end is above
    // zero. With limits of -30 and -40, a loudness of -35 is rated as 5 on a range from 0 to 10;
    // below -40 severity is 1 outright.
    const double severity = f.value2 == 1.0 ? 1.0 : severityRamp (warningLufs - lufs, 0.0, warningLufs - gainOnlyLufs);
    markDoubtful (context, f, 1.0, severity);
    return f;
}

Finding gradeAlreadyLimited (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "alreadyLimited", HandledBy::nothing);
    const AnalysisItem* loudness = findingItem (context, AnalysisKind::loudness);
    const ReadingLookup integrated = lookupReading (loudness, "integratedLufs");
    const ReadingLookup truePeak = lookupReading (loudness, "truePeakDb");
    if (! integrated.present || ! truePeak.present)
    {
        detail::notGraded (f, ! integrated.present ? integrated.reason : truePeak.reason);
        return f;
    }

    const NodeRef tuning = observationsTable (context, "alreadyLimited");
    const double plrBelow = tuning.child ("plrBelowDb").number();
    // Peak to loudness distance: a true peak of -1 dB and -9 LUFS give 8. Smaller means denser.
    const double plr = truePeak.value - integrated.value;
    f.value1 = plr;
    f.value2 = plrBelow;

    const ReadingLookup runs = lookupReading (findingItem (context, AnalysisKind::clipRuns), "runCount");
    const double seconds = sourceSeconds (context);
    // The order of the tests keeps the run rate from being computed with a missing count or a zero
    // length.
    const bool busy = runs.present && seconds > 0.0
                      && peakClipperBusy (detail::tuningRoot (context), runs.value * 60.0 / seconds);

    // Either of two signs is enough, and value3 records which one applied: 0 for a small distance,
    // 1 for a busy clipper. The distance is tried first because it needs no clip readings, so
    // missing runs or an unknown length block grading only when it fails.
    if (plrBelow > plr)
    {
        f.value3 = 0.0;
    }
    else if (! runs.present)
    {
        detail::notGraded (f, runs.reason);
        return f;
    }
    else if (! (seconds > 0.0))
    {
        detail::notGraded (f, MeasureReason::pending);
        return f;
    }
    else if (busy)
    {
        f.value3 = 1.0;
    }
    else
    {
        f.state = FindingState::absent;
        return f;
    }
    // On the busy clipper path plr is at or above plrBelow, so the ramp gets zero or a negative
    // number: with plrBelow at 8 and plr at 10 it is -2.
    markDoubtful (context, f, 1.0, severityRamp (plrBelow - plr, 0.0, plrBelow - tuning.child ("fullAtPlrDb").number()));
    return f;
}
} // namespace vantrel::session
