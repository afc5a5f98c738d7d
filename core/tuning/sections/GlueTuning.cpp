/*
 * Reads the glue table into a GlueTuning, narrowing the bounds as it goes: a span read early
 * limits keys read later. The order of reads therefore matters: domain comes before the knob ends
 * and comfort, knobMaxDb before the set glue values, and the compressor knob domains before the
 * ticked table. If domain or mixDomain fails, a fixed fallback span takes its place. A fault is
 * left with the binder while reading carries on, and bindGlue returns nothing, so out may be
 * partly filled when it ends.
 */
#include "core/tuning/sections/GlueTuning.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr NumberBounds closed (const std::array<double, 2>& pair) noexcept { return closed (pair[0], pair[1]); }

constexpr NumberBounds glueFallback = closed (0.0, 6.0);
constexpr NumberBounds mixFallback = closed (0.0, 1.0);

// The codes must equal the LawKind values, because readLaw casts the chosen code straight to that
// enum.
constexpr Choice laws[] { { "byDepth", 0 }, { "linear", 1 }, { "geometric", 2 } };

// A law table: from and to within bounds, then the law word, kept even when the law then proves
// unusable for these ends. byDepth moves 1 - 1/value, which only a ratio of at least 1 has.
void readLaw (Binder& section, std::string_view key, TuningLaw& out, const NumberBounds& bounds, bool byDepthAllowed)
{
    section.readSection (key, false, [&] (Binder& law) {
        // Both ends are read before any early return, so a fault in one does not hide a fault in
        // the other or in the law word.
        const bool hasFrom = law.readNumber ("from", out.from, bounds);
        const bool hasTo = law.readNumber ("to", out.to, bounds);
        std::int32_t code = 0;
        // Without a usable word out.law keeps its earlier value, linear in a fresh TuningLaw, and
        // the ends are not tested against it.
        if (! law.readChoice ("law", code, laws))
            return;
        out.law = static_cast<LawKind> (code);
        if (! hasFrom || ! hasTo)
            return;
        // linear takes any ends. geometric needs logarithms, so a knee from 0 to 6 is within its
        // bounds yet refused. byDepth with a ratio from 1 to 4 moves 1 - 1/value from 0 to 0.75.
        bool fits = true;
        if (out.law == LawKind::geometric)
            fits = out.from > 0.0 && out.to > 0.0;
        else if (out.law == LawKind::byDepth)
            fits = byDepthAllowed && out.from >= 1.0 && out.to >= 1.0;
        if (! fits)
            law.refuse ("law", RefusalReason::OutsideLaw);
    });
}

// Every entry of byTarget is read, in document order; one whose value or key fails is left out.
void readByTarget (Binder& section, GlueTuning& out, const NumberBounds& bounds, const std::vector<std::string>* targetKeys)
{
    section.readSection ("byTarget", false, [&] (Binder& byTarget) {
        // Gathered aside and moved in at the end, so the result replaces an earlier list instead
        // of adding to it.
        std::vector<GlueTarget> kept;
        for (const Entry& entry : byTarget.table().entries)
        {
            double value = 0.0;
            // The value is tested before the name, so an entry whose value fails is not refused as
            // NotATarget as well.
            if (! byTarget.readNumber (entry.key, value, bounds))
                continue;
            // Null skips this test, but an empty list does not: every key is then refused.
            if (targetKeys != nullptr && std::find (targetKeys->begin(), targetKeys->end(), entry.key) == targetKeys->end())
            {
                byTarget.refuse (entry.key, RefusalReason::NotATarget);
                continue;
            }
            kept.push_back ({ entry.key, value });
        }
        out.byTarget = std::move (kept);
    });
}
} // namespace

void bindGlue (Binder& section, GlueTuning& out, const std::vector<std::string>* targetKeys)
{
    const bool hasDomain = section.readPair ("domain", out.domain, glueFallback);
    // With a domain of 0 to 4 a knobMaxDb of 5 is out of bounds; under the fallback of 0 to 6 it
    // is accepted.
    const NumberBounds glue = hasDomain ? closed (out.domain) : glueFallback;

    const bool hasKnobMin = section.readNumber ("knobMinDb", out.knobMinDb, glue);
    const bool hasKnobMax = section.readNumber ("knobMaxDb", out.knobMaxDb, glue);
    // Equal ends are refused too: 2 and 2 fail, 2 and 2.5 pass.
    if (hasKnobMin && hasKnobMax && ! (out.knobMaxDb > out.knobMinDb))
        section.refuse ("knobMaxDb", RefusalReason::OutOfOrder);
    section.readNumber ("knobStepDb", out.knobStepDb, closed (0.0, 3.0));
    section.readComfort ("comfort", out.comfort, glue);
    section.readNumber ("detectorOverP95Db", out.detectorOverP95Db, closed (-12.0, 12.0));

    const bool hasMixDomain = section.readPair ("mixDomain", out.mixDomain, mixFallback);
    const NumberBounds mixBounds = hasMixDomain ? closed (out.mixDomain) : mixFallback;
    const bool hasMixRange = section.readPair ("mixRange", out.mixRange, mixBounds);
    section.readNumber ("mixStep", out.mixStep, closed (0.0, 1.0));
    // The default mix is held to the narrowest span that was read: mixRange, else mixDomain, else
    // 0 to 1.
    section.readNumber ("mix", out.mix, hasMixRange ? closed (out.mixRange) : mixBounds);
    section.readComfort ("mixComfort", out.mixComfort, mixBounds);

    // These calls store the domains that the ticked table is checked against below, so they must
    // stay ahead of it. The threshold knob alone has no ticked counterpart.
    readKnobLimits (section, "thresholdDbDomain", "thresholdDbRange", "thresholdDbStep", "thresholdDbComfort", closed (-60.0, 0.0), out.thresholdDbKnob);
    readKnobLimits (section, "ratioDomain", "ratioRange", "ratioStep", "ratioComfort", closed (1.0, 20.0), out.ratioKnob);
    readKnobLimits (section, "kneeDbDomain", "kneeDbRange", "kneeDbStep", "kneeDbComfort", closed (0.0, 24.0), out.kneeDbKnob);
    readKnobLimits (section, "attackMsDomain", "attackMsRange", "attackMsStep", "attackMsComfort", closed (0.01, 1000.0), out.attackMsKnob);
    readKnobLimits (section, "releaseMsDomain", "releaseMsRange", "releaseMsStep", "releaseMsComfort", closed (1.0, 5000.0), out.releaseMsKnob);

    // A set glue starts at the domain's low end, not at knobMinDb: knobMinDb bounds only what a
    // user may set by hand.
    const NumberBounds setGlue = closed (glue.min, hasKnobMax ? out.knobMaxDb : glue.max);
    // With a domain of 0 to 5, knobMinDb 1 and knobMaxDb 3, a default of 0.5 passes and one of 4
    // does not; if knobMaxDb was not read, 4 passes.
    section.readNumber ("default", out.default_, setGlue);
    section.readNumber ("whenTicked", out.whenTicked, setGlue);

    // A knob domain that failed keeps its zeros, so only 0 passes against it.
    section.readSection ("ticked", false, [&out] (Binder& ticked) {
        ticked.readNumber ("ratio", out.ticked.ratio, closed (out.ratioKnob.domain));
        ticked.readNumber ("kneeDb", out.ticked.kneeDb, closed (out.kneeDbKnob.domain));
        ticked.readNumber ("attackMs", out.ticked.attackMs, closed (out.attackMsKnob.domain));
        ticked.readNumber ("releaseMs", out.ticked.releaseMs, closed (out.releaseMsKnob.domain));
    });

    readByTarget (section, out, setGlue, targetKeys);

    // Only the ratio may move byDepth. The other laws share the same word list, so they still read
    // the word and then refuse it as OutsideLaw once both ends were read.
    readLaw (section, "ratio", out.ratio, closed (1.0, 20.0), true);
    readLaw (section, "threshOffset", out.threshOffset, closed (-60.0, 60.0), false);
    readLaw (section, "attack", out.attack, closed (0.01, 1000.0), false);
    readLaw (section, "knee", out.knee, closed (0.0, 48.0), false);
    readLaw (section, "divisor", out.divisor, closed (0.01, 1000.0), false);
}
} // namespace vantrel::session::config
