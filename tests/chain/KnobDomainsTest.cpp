/*
 * Checks which knob values the engine tuning accepts and what a refusal reports. The slope and
 * oversampling tests ask the tuning from engineTuning() directly, while the test of the kinds
 * builds its own domains and so does not depend on the tuning's bounds. Two more tests pin the
 * bounds and defaults the tuning carries. The last one follows a refusal: a Rejection gets its
 * reason and knob first, noteDomainRejection then adds the value and bounds where they apply, and
 * status() turns the result into a code.
 */
#include "core/chain/KnobDomains.h"
#include "core/tuning/RequestVerdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Leaves the bounds at their defaults, which is enough for the kinds that take no limits from low
// and high.
KnobDomain ofKind (KnobDomainKind kind)
{
    KnobDomain d;
    d.kind = kind;
    return d;
}
} // namespace

TEST (KnobDomains, SlopesAreMultiplesOfSixUpTo96)
{
    // Being a multiple of six is not enough: 0 and -6 fall below the range, and 102 = 17 x 6 lies
    // above it. 20 is in the range but no multiple.
    const struct { int slope; bool ok; } cases[] = {
        { 0, false }, { 6, true }, { 18, true }, { 20, false }, { 96, true }, { 102, false }, { -6, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slopeInDomain (*engineTuning(), c.slope), c.ok) << c.slope;
}

TEST (KnobDomains, OversamplingIsAPowerOfTwoFrom2To16)
{
    // 1 and 32 are powers of two just outside the range, and 6 is an even factor inside it that is
    // still refused.
    const struct { int factor; bool ok; } cases[] = {
        { 1, false }, { 2, true }, { 6, false }, { 8, true }, { 16, true }, { 32, false }, { 0, false }, { -4, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (oversamplingInDomain (*engineTuning(), c.factor), c.ok) << c.factor;
}

TEST (KnobDomains, KindsDecideTheTest)
{
    const auto nyquist = ofKind (KnobDomainKind::sourceNyquist);
    const auto finite = ofKind (KnobDomainKind::finite);
    KnobDomain pair;
    // 10 with one decimal reads as 1.0 and 60 as 6.0. Both ends belong to the domain, so 6.0
    // passes and 6.0000001 does not.
    pair.low = { 10, 1, false };
    pair.high = { 60, 1, false };

    // The Nyquist kind is open at both ends: at 44100 Hz it refuses 0 and 22050. NaN fails the two
    // kinds with limits but passes the finite kind, so inDomain alone does not prove a value
    // finite.
    const struct { const KnobDomain* d; double value; bool ok; } cases[] = {
        { &nyquist, 22049.999, true }, { &nyquist, 22050.0, false }, { &nyquist, 0.0, false },
        { &nyquist, notANumber, false }, { &finite, notANumber, true }, { &finite, -1e300, true },
        { &pair, 1.0, true }, { &pair, 6.0, true }, { &pair, 6.0000001, false }, { &pair, notANumber, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inDomain (*c.d, c.value, 44100), c.ok) << c.value;
}

TEST (KnobDomains, BoundTableHoldsTheWrittenDomains)
{
    const auto& t = *engineTuning();
    EXPECT_EQ (t.domainOf (KnobSlot::targetLufs).kind, KnobDomainKind::finite);
    EXPECT_EQ (t.domainOf (KnobSlot::targetLufs).rangeLow.toDouble(), -25.0);
    EXPECT_EQ (t.domainOf (KnobSlot::targetTp).low.toDouble(), -6.0);
    EXPECT_EQ (t.domainOf (KnobSlot::targetTp).high.toDouble(), -0.1);
    EXPECT_EQ (t.domainOf (KnobSlot::hpfFq).kind, KnobDomainKind::sourceNyquist);
    EXPECT_EQ (t.domainOf (KnobSlot::hpfFq).rangeHigh.toDouble(), 80.0);
    EXPECT_EQ (t.domainOf (KnobSlot::monoBassWidth).step.toDouble(), 0.05);
    EXPECT_EQ (t.domainOf (KnobSlot::glueUpToDb).high.toDouble(), 6.0);
    // The range can be narrower than the domain: here it ends at 3.0 while values up to 6.0 are
    // accepted.
    EXPECT_EQ (t.domainOf (KnobSlot::glueUpToDb).rangeHigh.toDouble(), 3.0);
    EXPECT_EQ (t.domainOf (KnobSlot::glueAttackMs).low.toDouble(), 0.1);
    EXPECT_EQ (t.domainOf (KnobSlot::saturationMix).step.toDouble(), 0.05);
    EXPECT_EQ (t.domainOf (KnobSlot::tiltDb).rangeLow.toDouble(), -3.0);
    EXPECT_EQ (t.domainOf (KnobSlot::bandsMud).high.toDouble(), 0.0);
    EXPECT_EQ (t.domainOf (KnobSlot::bandsAir).low.toDouble(), -6.0);
    EXPECT_EQ (t.domainOf (KnobSlot::limiterNeedlesDb).high.toDouble(), 6.0);
    EXPECT_EQ (t.domainOf (KnobSlot::limiterLookaheadMs).high.toDouble(), 10.0);
}

TEST (KnobDomains, BoundDefaults)
{
    const auto& t = *engineTuning();
    EXPECT_EQ (t.hpfMachineTopHz, 50.0);
    EXPECT_EQ (t.monoBassLowWidth, 0.0);
    EXPECT_EQ (t.glueDefault, 0.0);
    EXPECT_EQ (t.glueMix, 0.4);
    EXPECT_EQ (t.saturationDriveDb, 0.0);
    EXPECT_EQ (t.saturationMix, 1.0);
    EXPECT_EQ (t.saturationShape, config::SaturationShape::tape);
    EXPECT_EQ (t.limiterNeedlesDb, 1.5);
    EXPECT_EQ (t.limiterReleaseMs, 50.0);
    EXPECT_EQ (t.limiterLookaheadMs, 1.0);
    EXPECT_EQ (t.limiterOversampling, 4);
    EXPECT_EQ (t.stageEq, 1);
    EXPECT_EQ (t.stageMonoBass, 0);
    EXPECT_EQ (t.stageCompressor, 1);
    EXPECT_EQ (t.stageClipper, 0);
    EXPECT_EQ (t.stageDither, 1);
    EXPECT_EQ (t.ditherOnUpToBits, 16);
}

TEST (KnobDomains, RejectionNotesTheBounds)
{
    const auto& t = *engineTuning();
    Rejection r;
    r.reason = rejectedOutOfDomain;
    r.knob = 1;
    // 22050 is half of 44100 and the upper end is open, so the value equals the bound it broke.
    // The bounds come from the source rate passed in.
    noteDomainRejection (r, t.domainOf (KnobSlot::hpfFq), 22050.0, 44100);
    EXPECT_TRUE (r.value.present && r.low.present && r.high.present);
    EXPECT_EQ (r.value.value, 22050.0);
    EXPECT_EQ (r.low.value, 0.0);
    EXPECT_EQ (r.high.value, 22050.0);
    EXPECT_EQ (r.status(), refusedStatus (rejectedOutOfDomain, 1));

    // A finite domain has no bounds to report, so the value is left out as well.
    Rejection finite;
    finite.reason = rejectedOutOfDomain;
    finite.knob = 0;
    noteDomainRejection (finite, t.domainOf (KnobSlot::targetLufs), 3.0, 44100);
    EXPECT_FALSE (finite.value.present || finite.low.present || finite.high.present);

    // Only the reason is different in kind here: a rejection for a non-finite value gets no value
    // noted, although the domain has been passed.
    Rejection other;
    other.reason = rejectedNotFinite;
    other.knob = 1;
    noteDomainRejection (other, t.domainOf (KnobSlot::glueMix), 2.0, 44100);
    EXPECT_FALSE (other.value.present);

    EXPECT_EQ (Rejection {}.status(), requestAccepted);
}
