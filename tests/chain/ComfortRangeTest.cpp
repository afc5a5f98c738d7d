/*
 * Checks how knobs are tied to their comfort ranges in the engine tuning and how a value is graded
 * against such a range. comfortRange looks up the four bounds of a knob, and gradeComfort turns
 * them and a value into a side and a severity. Grading needs no tuning, so its tests build their
 * ranges by hand. The mono bass zones are a separate lookup that answers with bits.
 */
#include "core/chain/ComfortRange.h"
#include "core/chain/ComfortVerdict.h"
#include "core/chain/MonoBassZones.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;

TEST (ComfortRange, RangesAsTheDocumentsWriteThem)
{
    struct Case
    {
        KnobId knob;
        double low, high, warningLow, warningHigh;
    };
    // Columns are low, high, warning low, warning high. The inner pair bounds the comfortable
    // values and the outer pair marks where the warning is at its full strength.
    const Case cases[] = {
        { 3, -15, -13, -25, -5 },       // targets edit.lufs: green, from, to
        { 4, -2, -1, -4, -0.1 },
        { 5, 30, 42, 26, 50 },          // hpf.comfort in Hz
        { 7, 100, 180, 75, 250 },
        { 9, 0, 1.5, 0, 6 },
        { 10, 0, 1.5, 0, 8 },
        { 13, -1.5, 1.5, -3, 3 },       // tilt: normal and hard
        { 135, -1.5, 0, -3, 0 },        // the mud band only cuts
        { 151, 0.3, 1, 0, 1 },
        { 154, -30, -10, -36, -6 },
        { 160, 0.5, 3, 0.2, 6 },
    };
    for (const Case& c : cases)
    {
        const ComfortRange r = comfortRange (*engineTuning(), c.knob);
        ASSERT_TRUE (r.present) << c.knob;
        EXPECT_EQ (r.bounds.low, c.low) << c.knob;
        EXPECT_EQ (r.bounds.high, c.high) << c.knob;
        EXPECT_EQ (r.bounds.warningLow, c.warningLow) << c.knob;
        EXPECT_EQ (r.bounds.warningHigh, c.warningHigh) << c.knob;
    }
    // An unmatched knob comes back with present false. Knobs 8, 11 and 15 have a domain in the
    // test below but no comfort range, so having one does not imply the other.
    for (const KnobId knob : { 6, 8, 11, 15, 200 })
        EXPECT_FALSE (comfortRange (*engineTuning(), knob).present) << knob;
}

TEST (ComfortRange, DomainsOfTheKnownKnobsOnly)
{
    for (const KnobId knob : { 3, 4, 5, 7, 8, 9, 10, 11, 13, 15, 16, 134, 135, 136, 137, 138, 151, 154, 155, 156, 157, 158, 159, 160 })
        EXPECT_TRUE (knobDomain (*engineTuning(), knob)) << knob;
    for (const KnobId knob : { 0, 1, 2, 6, 12, 14, 133, 139, 150, 152, 153, 161 })
        EXPECT_FALSE (knobDomain (*engineTuning(), knob)) << knob;
    EXPECT_EQ (knobDomain (*engineTuning(), 5)->kind, KnobDomainKind::sourceNyquist);
}

TEST (ComfortRange, RangePairFromArrayOrTable)
{
    const auto pair = readRangePair (engineTuning()->tuning.child ("glue").child ("thresholdDbDomain"));
    // Element 0 is the low end and element 1 the high end.
    EXPECT_EQ (pair[0], -40.0);
    EXPECT_EQ (pair[1], 0.0);
}

TEST (ComfortVerdict, SideAndSeverity)
{
    struct Case
    {
        double value;
        ComfortSide side;
        double severity;
    };
    // Severity is the share of the way from the comfortable bound to the warning bound: 46 gives
    // (46 - 42) / (50 - 42) = 0.5 and 28 gives (30 - 28) / (30 - 26) = 0.5. It stops at 1, so 60
    // rates no worse than 50, and the comfortable bounds themselves count as within.
    const ComfortRange hpf { { 30, 42, 26, 50 }, true };
    const Case cases[] = {
        { 42, ComfortSide::within, 0 }, { 30, ComfortSide::within, 0 }, { 46, ComfortSide::above, 0.5 },
        { 50, ComfortSide::above, 1 },  { 60, ComfortSide::above, 1 },  { 28, ComfortSide::below, 0.5 },
        { 20, ComfortSide::below, 1 },
    };
    for (const Case& c : cases)
    {
        const ComfortVerdict v = gradeComfort (hpf, c.value);
        EXPECT_EQ (v.status, ComfortStatus::graded) << c.value;
        EXPECT_TRUE (v.defined) << c.value;
        EXPECT_EQ (v.side, c.side) << c.value;
        EXPECT_DOUBLE_EQ (v.severity, c.severity) << c.value;
    }
    // A band without width warns fully at once.
    const ComfortVerdict flat = gradeComfort ({ { 0, 1.5, 0, 6 }, true }, -1.0);
    // Low and warning low are both 0 here, so the share has no width to divide by; the severity is
    // set to 1 instead.
    EXPECT_EQ (flat.side, ComfortSide::below);
    EXPECT_EQ (flat.severity, 1.0);
    // NaN lies on no side of a bound and gets a status of its own. An empty range leaves the
    // verdict undefined whatever the value is.
    EXPECT_EQ (gradeComfort (hpf, std::nan ("")).status, ComfortStatus::unknown);
    EXPECT_FALSE (gradeComfort ({}, 3.0).defined);
}

TEST (MonoBassZones, ClubAndVinylBothInclusive)
{
    struct Case
    {
        double hz;
        std::uint8_t bits;
    };
    // Bit 0 is set from 80 to 120 Hz and bit 1 from 120 to 200 Hz. Both zones include 120, which
    // therefore gives 1 + 2 = 3. NaN falls in neither.
    const Case cases[] = { { 120, 3 }, { 100, 1 }, { 80, 1 }, { 79.99, 0 }, { 150, 2 }, { 200, 2 }, { 250, 0 }, { NAN, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ (monoBassZones (c.hz), c.bits) << c.hz;
}

TEST (ComfortRangeDeath, ARangeThatIsNoPairStops)
{
    // EXPECT_DEATH runs the call in a child process, so the test run itself survives. The empty
    // pattern matches any output: what is checked is that the process ends, not what it prints.
    EXPECT_DEATH (readRangePair (NodeRef {}), "");
    EXPECT_DEATH (readRangePair (engineTuning()->tuning.child ("glue").child ("default")), "");
}
