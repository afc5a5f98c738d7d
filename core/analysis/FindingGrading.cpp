/*
 * Grades a source's findings from its analysis items, format and tuning, and holds the helpers for
 * that. gradeFindings runs one grader per slot. A grader here starts from findingClass, which
 * takes the class from the tuning, fetches its input from lookupReading or the source's format,
 * and ends in markDoubtful, notGraded or the absent state. Missing measurements become a reason on
 * the finding, whereas a bad kind index or a class key that is missing from the tuning stops the
 * program.
 */
#include "core/analysis/FindingGrading.h"

#include "core/analysis/HumFindings.h"
#include "core/analysis/LevelFindings.h"
#include "core/analysis/SibilanceFinding.h"
#include "core/analysis/SpectralFindings.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindString = 0;

// Dual mono is a fact of the stereo analysis: one reading, no ramp.
Finding gradeDualMono (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "dualMono", HandledBy::nothing);
    const ReadingLookup dual = lookupReading (findingItem (context, AnalysisKind::stereo), "dualMono");
    // A missing reading is not the same as absent: the finding stays ungraded and carries the
    // lookup's reason.
    if (! dual.present)
        detail::notGraded (f, dual.reason);
    else if (dual.value > 0.5)
        markDoubtful (context, f, 1.0, 0.0);
    else
        f.state = FindingState::absent;
    return f;
}

// Too short needs no analysis item, only the source's format.
Finding gradeTooShort (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "tooShort", HandledBy::nothing);
    if (context.channels == 0 || context.sampleRate == 0)
    {
        detail::notGraded (f, MeasureReason::pending);
        return f;
    }
    const double limit = detail::tuningRoot (context).child ("input").child ("shortSeconds").number();
    f.value1 = sourceSeconds (context);
    f.value2 = limit;
    // Both values are filled in whichever way the test goes. A length equal to the limit is not
    // too short: 1323000 frames at 44100 Hz are 30 s, which passes a limit of 30.
    if (limit > f.value1)
        markDoubtful (context, f, 1.0, 0.0);
    else
        f.state = FindingState::absent;
    return f;
}

double clampedToUnit (double x) noexcept
{
    if (x > 1.0)
        return 1.0;
    if (x < 0.0)
        return 0.0;
    return x; // NaN stays
}
} // namespace

double sourceSeconds (const FindingContext& context) noexcept
{
    if (context.sampleRate == 0)
        return 0.0;
    // Converted before dividing to keep the fraction: 66150 frames at 44100 Hz give 1.5 s.
    return static_cast<double> (context.frames) / static_cast<double> (context.sampleRate);
}

const AnalysisItem* findingItem (const FindingContext& context, AnalysisKind kind) noexcept
{
    const auto index = static_cast<std::uint64_t> (kind);
    // The kind's number is the index, so 9 items cover kinds 0 to 8 and kind 9 gives null, which
    // lookupReading, findingArray and itemIn accept.
    if (context.items == nullptr || context.itemCount <= index)
        return nullptr;
    return context.items + index;
}

const Finding& findingSlot (const Findings& findings, FindingKind kind) noexcept
{
    const auto index = static_cast<std::size_t> (kind);
    if (index >= findingKindCount)
        tuningTrap();
    return findings.slots[index];
}

Finding& findingSlot (Findings& findings, FindingKind kind) noexcept
{
    const auto index = static_cast<std::size_t> (kind);
    if (index >= findingKindCount)
        tuningTrap();
    return findings.slots[index];
}

Findings gradeFindings (const FindingContext& context) noexcept
{
    Findings findings;
    // Without items even the too-short check is skipped, though it needs only the format, and all
    // slots keep their fresh, ungraded state.
    if (context.items == nullptr || context.itemCount == 0)
        return findings;

    auto& s = findings.slots;
    // The slot numbers are the FindingKind values that findingSlot indexes with, so a new or moved
    // kind must change here too.
    s[0] = gradeClipping (context);
    s[1] = gradeDcOffset (context);
    s[2] = gradeBitsUnused (context);
    s[3] = gradeDualMono (context);
    s[4] = gradeEdgeSilence (context);
    s[5] = gradeTooQuiet (context);
    s[6] = gradeTooShort (context);
    s[7] = gradeAlreadyLimited (context);
    s[8] = gradeSpectralWall (context);
    s[9] = gradeLowNote (context, "loudestLowNote", "peakMidi", "peakNoteHz");
    s[10] = gradeLowNote (context, "lowestLowBand", "lowestOccupiedMidi", "lowestOccupiedHz");
    s[11] = gradeInfraLow (context);
    s[12] = gradeWideBass (context);
    s[13] = gradePolarity (context);
    s[14] = gradeSibilance (context);
    s[15] = gradeHum (context, false);
    s[16] = gradeHum (context, true);
    return findings;
}

Finding findingClass (const FindingContext& context, std::string_view kindName, HandledBy handledBy) noexcept
{
    const NodeRef key = detail::tuningRoot (context).child ("observations").child ("kinds").child (kindName);
    // Each kind name a grader passes must therefore have a text entry under "observations.kinds",
    // or grading stops the program.
    if (! key.valid || key.kind() != kindString)
        tuningTrap();

    // Matched exactly, letter case included: any other text is a note.
    const std::string_view text = key.text();
    Finding f;
    if (text == "error")
        f.findingClass = config::FindingClass::error;
    else if (text == "warning")
        f.findingClass = config::FindingClass::warning;
    else if (text == "reading")
        f.findingClass = config::FindingClass::reading;
    else
        f.findingClass = config::FindingClass::note;
    f.handledBy = handledBy;
    // Only the two stages can make this true; a finding left to nothing or person stays unhandled.
    f.handled = (handledBy == HandledBy::hpf && context.hpfOn) || (handledBy == HandledBy::monoBass && context.monoBassOn);
    return f;
}

// Sets the finding to found in every case; the doubtful flag follows from the confidence. With a
// threshold of 0.6, a confidence of 0.5 is doubtful and 0.6 is not.
void markDoubtful (const FindingContext& context, Finding& finding, double confidence, double severity) noexcept
{
    const double doubtfulBelow = detail::tuningRoot (context).child ("observations").child ("doubtfulBelow").number();
    finding.state = FindingState::found;
    finding.reason = MeasureReason::none;
    finding.confidence = clampedToUnit (confidence);
    finding.severity = clampedToUnit (severity);
    finding.doubtful = finding.confidence < doubtfulBelow;
}

// Rises linearly from 0 at `from` to 1 at `fullAt`: from -6 to 0, an x of -3 gives 0.5. When
// fullAt is not above from, it becomes a step at fullAt, which also avoids dividing by zero.
double severityRamp (double x, double from, double fullAt) noexcept
{
    if (fullAt > from)
    {
        const double t = (x - from) / (fullAt - from);
        if (t < 0.0)
            return 0.0;
        if (t > 1.0)
            return 1.0;
        return t;
    }
    return x >= fullAt ? 1.0 : 0.0;
}

bool peakClipperBusy (NodeRef tuning, double clipsPerMinute) noexcept
{
    const double busyAt = tuning.child ("limiter").child ("peakClipper").child ("clippedPerMinute").number();
    return clipsPerMinute >= busyAt;
}

ReadingLookup lookupReading (const AnalysisItem* item, std::string_view name) noexcept
{
    ReadingLookup r;
    if (item == nullptr)
        return r;
    if (item->state != ItemState::done)
    {
        r.reason = item->reason;
        return r;
    }
    // From here the item is done, so a name that is not found means the analysis does not offer
    // that reading.
    r.reason = MeasureReason::unsupported;
    if (item->readings == nullptr)
        return r;
    for (std::uint64_t i = 0; i < item->readingCount; ++i)
    {
        const Observation& o = item->readings[i];
        if (o.name != name)
            continue;
        // The first reading of that name decides, even an invalid one; later ones with the same
        // name are not tried. An invalid reading without a reason of its own is reported as
        // nonFinite.
        if (o.valid != 0 && std::isfinite (o.value))
        {
            r.value = o.value;
            r.present = true;
            r.reason = MeasureReason::none;
        }
        else
        {
            r.reason = o.reason != MeasureReason::none ? o.reason : MeasureReason::nonFinite;
        }
        return r;
    }
    return r;
}

namespace detail
{
NodeRef tuningRoot (const FindingContext& context) noexcept
{
    const EngineTuning* tuning = context.tuning != nullptr ? context.tuning : engineTuning();
    return tuning->tuning;
}

std::string_view channelName (std::string_view name, std::uint32_t channel, char (&buffer)[64]) noexcept
{
    // Cut at 60 so that the three characters of the suffix fit the 64-byte buffer: "peak" and
    // channel 1 give "peak[1]". The result points into the caller's buffer and has no terminating
    // zero.
    const std::size_t length = std::min<std::size_t> (name.size(), 60);
    std::memcpy (buffer, name.data(), length);
    buffer[length] = '[';
    buffer[length + 1] = static_cast<char> ('0' + channel % 10);
    buffer[length + 2] = ']';
    return { buffer, length + 3 };
}

const ObservationArray* findingArray (const AnalysisItem* item, std::string_view name, std::uint32_t columns,
                                      std::uint64_t& rows) noexcept
{
    rows = 0;
    if (item == nullptr || item->arrays == nullptr)
        return nullptr;
    for (std::uint64_t i = 0; i < item->arrayCount; ++i)
    {
        const ObservationArray& a = item->arrays[i];
        if (a.name != name)
            continue;
        if (a.columns != columns)
            return nullptr;
        // Limited to whole rows really held: 95 values in 10 columns give 9. An array without
        // values is still returned, with rows at 0, so callers go by rows; columns must be above
        // 0.
        if (a.values != nullptr)
            rows = std::min (a.rows, a.count / columns);
        return &a;
    }
    return nullptr;
}

void notGraded (Finding& finding, MeasureReason reason) noexcept
{
    finding.state = FindingState::notGraded;
    // Keeps an ungraded finding from claiming there is no reason.
    finding.reason = reason != MeasureReason::none ? reason : MeasureReason::unsupported;
}

// Lifts the two milder classes and never lowers an error.
void raiseToWarning (Finding& finding) noexcept
{
    if (finding.findingClass == config::FindingClass::note || finding.findingClass == config::FindingClass::reading)
        finding.findingClass = config::FindingClass::warning;
}

bool itemIn (const AnalysisItem* item, ItemState state) noexcept
{
    return item != nullptr && item->state == state;
}
} // namespace detail
} // namespace vantrel::session
