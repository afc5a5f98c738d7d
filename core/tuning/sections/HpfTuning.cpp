/*
 * Reads the high-pass table into an HpfTuning: keys fixed to one value, the band claim, the
 * frequency ends, the slopes, a comfort zone, the curve levels and the marks. Each fault is left
 * with the binder and reading carries on, so a refused value can still stand in out. Order matters
 * in two places: hzMin and hzMax come before the comfort zone they bound, and slopes comes before
 * slopesNormal, which is looked up in it. Frequency ends and curve levels are compared only when
 * both sides were read.
 */
#include "core/tuning/sections/HpfTuning.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

// Frequencies are positive and below 4 kHz; the floor is the smallest normal double, so that no
// subnormal frequency reaches a filter design.
constexpr NumberBounds frequencyBounds = closed (std::numeric_limits<double>::min(), 3999.999999999);
// Together with the multiple below this leaves 16 slopes: 6, 12 and so on up to 96.
constexpr IntBounds slopeBounds = intsWithin (6, 96);
constexpr std::int32_t slopeMultiple = 6;

// Refuses the first element that does not rise above the one before it.
void refuseFirstNotRising (Binder& section, std::string_view key, const std::vector<std::int32_t>& values)
{
    // Starting at 1 lets an empty or single-element list pass. Equal neighbours do not rise: in
    // 12, 24, 24, 18 index 2 is refused and the 18 is never looked at.
    for (std::size_t i = 1; i < values.size(); ++i)
        if (! (values[i] > values[i - 1]))
        {
            section.refuseElement (key, i, RefusalReason::OutOfOrder);
            return;
        }
}

void bindSlopes (Binder& section, HpfTuning& out)
{
    if (section.readIntArray ("slopes", out.slopes, slopeBounds))
    {
        // Neither check below can refuse an empty list, so emptiness is tested on its own.
        if (out.slopes.empty())
            section.refuse ("slopes", RefusalReason::NotOneOf);
        // Each off-step element is refused, such as 20, where 20 % 6 leaves 2; the rise check
        // after it stops at its first fault.
        for (std::size_t i = 0; i < out.slopes.size(); ++i)
            if (out.slopes[i] % slopeMultiple != 0)
                section.refuseElement ("slopes", i, RefusalReason::NotOnStep);
        refuseFirstNotRising (section, "slopes", out.slopes);
    }
    if (section.readIntArray ("slopesNormal", out.slopesNormal, slopeBounds))
    {
        // The lookup uses out.slopes as it stands now, including elements refused above. An empty
        // slopesNormal draws no refusal here.
        for (std::size_t i = 0; i < out.slopesNormal.size(); ++i)
            if (std::find (out.slopes.begin(), out.slopes.end(), out.slopesNormal[i]) == out.slopes.end())
                section.refuseElement ("slopesNormal", i, RefusalReason::NotOneOf);
        refuseFirstNotRising (section, "slopesNormal", out.slopesNormal);
    }
    // Only the step is asked of the default, not that slopes offers it.
    if (section.readInt ("slopeDefault", out.slopeDefault, slopeBounds) && out.slopeDefault % slopeMultiple != 0)
        section.refuse ("slopeDefault", RefusalReason::NotOneOf);
}
} // namespace

void bindHpf (Binder& section, HpfTuning& out, std::vector<std::int32_t>& usedBands)
{
    if (section.readString ("frequencyDomain", out.frequencyDomain) && out.frequencyDomain != "sourceNyquist")
        section.refuse ("frequencyDomain", RefusalReason::Fixed);

    // The slope domain is fixed; a pair that failed to read still differs from it.
    section.readPair ("slopeDomain", out.slopeDomain, closed (6.0, 96.0));
    // 6 and 96 are exact as doubles, so a plain != is enough.
    if (out.slopeDomain[0] != 6.0 || out.slopeDomain[1] != 96.0)
        section.refuse ("slopeDomain", RefusalReason::Fixed);

    // Read without bounds, so another integer such as 12 is refused as Fixed and not as out of
    // range.
    if (section.readInt ("slopeMultiple", out.slopeMultiple) && out.slopeMultiple != slopeMultiple)
        section.refuse ("slopeMultiple", RefusalReason::Fixed);

    section.readNumber ("hzStep", out.hzStep, closed (0.0, 4000.0));
    section.readBand (out.band, usedBands);

    const bool hasMin = section.readNumber ("hzMin", out.hzMin, frequencyBounds);
    const bool hasMax = section.readNumber ("hzMax", out.hzMax, frequencyBounds);
    const bool hasMachineTop = section.readNumber ("machineTopHz", out.machineTopHz, frequencyBounds);
    if (hasMin && hasMax && ! (out.hzMax > out.hzMin))
        section.refuse ("hzMax", RefusalReason::OutOfOrder);
    // The machine top must lie above hzMin but may equal hzMax: with ends of 20 and 200, 200
    // passes while 20 and 201 are refused.
    if (hasMin && hasMachineTop && ! (out.machineTopHz > out.hzMin))
        section.refuse ("machineTopHz", RefusalReason::OutOfOrder);
    if (hasMax && hasMachineTop && out.machineTopHz > out.hzMax)
        section.refuse ("machineTopHz", RefusalReason::OutOfOrder);
    // Ends that are unread, equal or reversed cannot bound the comfort zone, so 1 to 200 stands in
    // for them.
    const NumberBounds comfortBounds = hasMin && hasMax && out.hzMax > out.hzMin ? closed (out.hzMin, out.hzMax) : closed (1.0, 200.0);

    bindSlopes (section, out);

    section.readSection ("note", false, [&out] (Binder& note) {
        note.readNumber ("soundingAtLeastS", out.note.soundingAtLeastS, closed (0.0, 600.0));
    });

    readHzComfort (section, "comfort", out.comfort, comfortBounds);

    const bool hasTop = section.readNumber ("curveTopDb", out.curveTopDb, closed (-60.0, 24.0));
    const bool hasBottom = section.readNumber ("curveBottomDb", out.curveBottomDb, closed (-120.0, 0.0));
    // The two spans overlap from -60 to 0, so a top of -30 over a bottom of -10 passes both bounds
    // and is caught only here.
    if (hasTop && hasBottom && ! (out.curveTopDb > out.curveBottomDb))
        section.refuse ("curveTopDb", RefusalReason::OutOfOrder);
    // Unlike hzStep, this step cannot be 0.
    section.readNumber ("curveStepDb", out.curveStepDb, closed (0.5, 24.0));
    section.readNumber ("curveHeadroomDb", out.curveHeadroomDb, closed (0.0, 24.0));

    bindHpfMarks (section, out);
}

void bindHpfMarks (Binder& section, HpfTuning& out)
{
    const Value* value = section.take ("marks", false);
    if (value == nullptr)
        return;
    // Handled ahead of the kind test, which would report an empty plain array as WrongType. Marks
    // from an earlier read are dropped.
    if (value->kind == ValueKind::Array && value->array.empty())
    {
        out.marks.clear();
        return;
    }
    if (value->kind != ValueKind::TableArray)
    {
        // A wrong type leaves out.marks as it was.
        section.report (BinderProblemKind::WrongType, section.pathOf ("marks"), value->position);
        return;
    }
    std::vector<HpfMark> marks;
    std::vector<std::string> seen;
    const std::string path = section.pathOf ("marks");
    for (std::size_t i = 0; i < value->tables.size(); ++i)
    {
        // Each element gets its own binder, given the section's problem list and a path with its
        // index from 0, so a fault in the second mark is placed under [1].
        std::string prefix = path;
        prefix += '[';
        appendDecimalDigits (prefix, i);
        prefix += ']';
        Binder element (value->tables[i], section.problems(), std::move (prefix));
        HpfMark mark;
        if (element.readString ("key", mark.key))
        {
            // Only keys that were read enter seen, so two marks lacking a key are not taken for
            // duplicates.
            if (std::find (seen.begin(), seen.end(), mark.key) != seen.end())
                element.refuse ("key", RefusalReason::Duplicate);
            seen.push_back (mark.key);
        }
        element.readNumber ("hz", mark.hz, closed (10.0, 200.0));
        marks.push_back (std::move (mark));
        element.finish();
    }
    // Moved in whole, so the marks keep document order and replace those of an earlier read.
    out.marks = std::move (marks);
}
} // namespace vantrel::session::config
