/*
 * Checks that MasterPlan::fingerprint gives differing ChainSettings differing hashes, and that
 * masterPlanDefaults overwrites a plan already in use. everyFoldedField builds a list of named
 * single-field changes, and the first test applies each to a fresh chain and looks for a hash it
 * has met before. The next three tests mostly cover inputs that must hash alike: peak cut values
 * while their switch is off, flags holding other nonzero values, and NaNs with other bit patterns.
 * The tests share no mutable state and can run in any order.
 */
#include "core/engine/MasterPlan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
using Change = std::function<void (ChainSettings&)>;

// Pairs one in-place edit with the name that a failing check prints. The edit should touch a
// single field, otherwise a collision could no longer be traced to the field that caused it.
struct FieldChange
{
    std::string field;
    Change change;
};

// Works on the flag's meaning, not its bits: any nonzero value becomes 0 and 0 becomes 1. Flipping
// a single bit would not do, because 2 could become 3 and both fold as the same set flag.
void toggle (std::uint8_t& v) { v = v != 0 ? 0 : 1; }
void toggle (bool& v) { v = ! v; }
// A NaN stays NaN when 0.5 is added, and NaNs fold alike, so an unset field would look unchanged;
// it gets 1.0 instead. An infinite default would need the same care, since infinity + 0.5 is still
// infinity.
void nudge (double& v) { v = std::isnan (v) ? 1.0 : v + 0.5; }
void nudge (float& v) { v = std::isnan (v) ? 1.0f : v + 0.5f; }

/** One change of every folded field of a chain whose peak cut is on. */
std::vector<FieldChange> everyFoldedField()
{
    // Entries that assign a literal, such as bitDepth = 16, work only while the default is
    // something else; if the default became 16, the entry would hash like "defaults" and fail. The
    // seed entry flips bit 63, so a fold that dropped the upper half of the word would be caught.
    // layout.truePeak has no entry here, as the base chain already sets it;
    // PeakCutValuesCountOnlyWithItsSwitch compares its two states.
    std::vector<FieldChange> all {
        { "settingsOrigin", [] (ChainSettings& c) { c.settingsOrigin = 1; } },
        { "sampleRate", [] (ChainSettings& c) { c.sampleRate = 48000; } },
        { "bitDepth", [] (ChainSettings& c) { c.bitDepth = 16; } },
        { "block", [] (ChainSettings& c) { c.layout.block = 512; } },
        { "bands", [] (ChainSettings& c) { toggle (c.layout.bands); } },
        { "monoBassA", [] (ChainSettings& c) { toggle (c.layout.monoBassA); } },
        { "monoBassB", [] (ChainSettings& c) { toggle (c.layout.monoBassB); } },
        { "glue", [] (ChainSettings& c) { toggle (c.layout.glue); } },
        { "saturation", [] (ChainSettings& c) { toggle (c.layout.saturation); } },
        { "limiter", [] (ChainSettings& c) { toggle (c.layout.limiter); } },
        { "dither", [] (ChainSettings& c) { toggle (c.layout.dither); } },
        { "glueLookaheadMs", [] (ChainSettings& c) { nudge (c.layout.glueLookaheadMs); } },
        { "limiterLookaheadMs", [] (ChainSettings& c) { nudge (c.layout.limiterLookaheadMs); } },
        { "oversamplingFactor", [] (ChainSettings& c) { c.layout.oversamplingFactor = 8; } },
        { "tapsPerPhase", [] (ChainSettings& c) { c.layout.tapsPerPhase = 32; } },
        { "hpfHz", [] (ChainSettings& c) { nudge (c.layout.hpfHz); } },
        { "inputGainDb", [] (ChainSettings& c) { nudge (c.stages.inputGainDb); } },
        { "secondGainDb", [] (ChainSettings& c) { nudge (c.stages.secondGainDb); } },
        { "monoBass.on", [] (ChainSettings& c) { toggle (c.stages.monoBass.on); } },
        { "monoBass.hz", [] (ChainSettings& c) { nudge (c.stages.monoBass.hz); } },
        { "monoBass.width", [] (ChainSettings& c) { nudge (c.stages.monoBass.width); } },
        { "monoBass.shelfOn", [] (ChainSettings& c) { toggle (c.stages.monoBass.shelfOn); } },
        { "monoBass.shelfHz", [] (ChainSettings& c) { nudge (c.stages.monoBass.shelfHz); } },
        { "monoBass.shelfGainDb", [] (ChainSettings& c) { nudge (c.stages.monoBass.shelfGainDb); } },
        { "glue.detectorRms", [] (ChainSettings& c) { c.stages.glue.detectorRms = 1; } },
        { "glue.unlinked", [] (ChainSettings& c) { c.stages.glue.unlinked = 1; } },
        { "glue.rmsWindowMs", [] (ChainSettings& c) { nudge (c.stages.glue.rmsWindowMs); } },
        { "glue.mode", [] (ChainSettings& c) { c.stages.glue.mode = 2; } },
        { "glue.thresholdDb", [] (ChainSettings& c) { nudge (c.stages.glue.thresholdDb); } },
        { "glue.ratio", [] (ChainSettings& c) { nudge (c.stages.glue.ratio); } },
        { "glue.kneeDb", [] (ChainSettings& c) { nudge (c.stages.glue.kneeDb); } },
        { "glue.rangeDb", [] (ChainSettings& c) { nudge (c.stages.glue.rangeDb); } },
        { "glue.attackMs", [] (ChainSettings& c) { nudge (c.stages.glue.attackMs); } },
        { "glue.releaseMs", [] (ChainSettings& c) { nudge (c.stages.glue.releaseMs); } },
        { "glue.makeupDb", [] (ChainSettings& c) { nudge (c.stages.glue.makeupDb); } },
        { "glue.autoMakeup", [] (ChainSettings& c) { toggle (c.stages.glue.autoMakeup); } },
        { "glue.fingerprintReservedWord", [] (ChainSettings& c) { c.stages.glue.fingerprintReservedWord = 1; } },
        { "saturation.curve", [] (ChainSettings& c) { c.stages.saturation.curve = 3; } },
        { "saturation.liftDb", [] (ChainSettings& c) { nudge (c.stages.saturation.liftDb); } },
        { "saturation.bias", [] (ChainSettings& c) { nudge (c.stages.saturation.bias); } },
        { "saturation.mix", [] (ChainSettings& c) { nudge (c.stages.saturation.mix); } },
        { "saturation.outputGainDb", [] (ChainSettings& c) { nudge (c.stages.saturation.outputGainDb); } },
        { "saturation.autoComp", [] (ChainSettings& c) { nudge (c.stages.saturation.autoComp); } },
        { "saturation.dcBlockHz", [] (ChainSettings& c) { nudge (c.stages.saturation.dcBlockHz); } },
        { "limiter.ceilingDb", [] (ChainSettings& c) { nudge (c.stages.limiter.ceilingDb); } },
        { "limiter.releaseMs", [] (ChainSettings& c) { nudge (c.stages.limiter.releaseMs); } },
        { "limiter.dualRelease", [] (ChainSettings& c) { toggle (c.stages.limiter.dualRelease); } },
        { "limiter.slowReleaseMs", [] (ChainSettings& c) { nudge (c.stages.limiter.slowReleaseMs); } },
        { "limiter.peakCut", [] (ChainSettings& c) { toggle (c.stages.limiter.peakCut); } },
        { "limiter.cutHeadroomDb", [] (ChainSettings& c) { nudge (c.stages.limiter.cutHeadroomDb); } },
        { "limiter.kneeDb", [] (ChainSettings& c) { nudge (c.stages.limiter.kneeDb); } },
        { "peakClipper.cutDb", [] (ChainSettings& c) { nudge (c.stages.peakClipper.cutDb); } },
        { "peakClipper.referenceDb", [] (ChainSettings& c) { nudge (c.stages.peakClipper.referenceDb); } },
        { "dither.bits", [] (ChainSettings& c) { c.stages.dither.bits = 16; } },
        { "dither.shaping", [] (ChainSettings& c) { c.stages.dither.shaping = 2; } },
        { "dither.seed", [] (ChainSettings& c) { c.stages.dither.seed ^= 1ull << 63; } },
        { "dither.autoBlank", [] (ChainSettings& c) { toggle (c.stages.dither.autoBlank); } },
        { "dither.autoBlankSamples", [] (ChainSettings& c) { c.stages.dither.autoBlankSamples = 1; } },
        { "bandsBypassed", [] (ChainSettings& c) { toggle (c.stages.bandsBypassed); } },
        { "monoBassBypassed", [] (ChainSettings& c) { toggle (c.stages.monoBassBypassed); } },
        { "glueBypassed", [] (ChainSettings& c) { toggle (c.stages.glueRouting.glueBypassed); } },
        { "saturationBypassed", [] (ChainSettings& c) { toggle (c.stages.saturationBypassed); } },
        { "limiterBypassed", [] (ChainSettings& c) { toggle (c.stages.limiterBypassed); } },
        { "ditherBypassed", [] (ChainSettings& c) { toggle (c.stages.ditherBypassed); } },
        { "glueMix", [] (ChainSettings& c) { nudge (c.stages.glueRouting.glueMix); } },
        { "peakClipper.betweenCutDb", [] (ChainSettings& c) { nudge (c.stages.peakClipper.betweenCutDb); } },
        { "peakClipper.expectedInputTruePeakDbTp",
          [] (ChainSettings& c) { nudge (c.stages.peakClipper.expectedInputTruePeakDbTp); } },
        { "peakClipper.bypass", [] (ChainSettings& c) { toggle (c.stages.peakClipper.bypass); } },
    };

    // These edits take a bare BandSettings, so one list serves all bands. The type entry assigns a
    // fixed value and therefore needs a default other than highShelf in each band.
    const std::vector<std::pair<std::string, std::function<void (BandSettings&)>>> bandFields {
        { "on", [] (BandSettings& b) { toggle (b.on); } },
        { "type", [] (BandSettings& b) { b.type = bandType::highShelf; } },
        { "svfOnly", [] (BandSettings& b) { toggle (b.svfOnly); } },
        { "suspended", [] (BandSettings& b) { toggle (b.suspended); } },
        { "dynamic", [] (BandSettings& b) { toggle (b.dynamic); } },
        { "depthDb", [] (BandSettings& b) { nudge (b.depthDb); } },
        { "thresholdDb", [] (BandSettings& b) { nudge (b.thresholdDb); } },
        { "autoThreshold", [] (BandSettings& b) { toggle (b.autoThreshold); } },
        { "attack", [] (BandSettings& b) { nudge (b.attack); } },
        { "release", [] (BandSettings& b) { nudge (b.release); } },
    };
    // Same scheme one level down, for a slot within a band. The slope entry needs a default other
    // than 24.
    const std::vector<std::pair<std::string, std::function<void (BandSlot&)>>> slotFields {
        { "on", [] (BandSlot& s) { toggle (s.on); } },
        { "hz", [] (BandSlot& s) { nudge (s.hz); } },
        { "q", [] (BandSlot& s) { nudge (s.q); } },
        { "gainDb", [] (BandSlot& s) { nudge (s.gainDb); } },
        { "slope", [] (BandSlot& s) { s.slope = 24; } },
        { "off", [] (BandSlot& s) { toggle (s.off); } },
    };
    // Expands the two lists into one entry per band, slot and field, which shows that the position
    // counts too: the same edit in band 3 and in band 4 has to give two hashes.
    for (int b = 0; b < bandCount; ++b)
    {
        const std::string band = "bands[" + std::to_string (b) + "].";
        // The lambda captures b and change by value because it runs after this function has
        // returned, when the loop variables and the local lists are gone.
        for (const auto& [name, change] : bandFields)
            all.push_back ({ band + name, [b, change] (ChainSettings& c) { change (c.stages.bands[static_cast<std::size_t> (b)]); } });
        for (int s = 0; s < bandSlotCount; ++s)
            for (const auto& [name, change] : slotFields)
                all.push_back ({ band + "slots[" + std::to_string (s) + "]." + name, [b, s, change] (ChainSettings& c) {
                                    // Named like "bands[3].slots[2].gainDb". Each band adds 10
                                    // fields of its own and 6 for each slot, so 5 slots make 40
                                    // entries per band.
                                    change (c.stages.bands[static_cast<std::size_t> (b)].slots[static_cast<std::size_t> (s)]);
                                } });
    }
    return all;
}

ChainSettings withPeakCut()
{
    ChainSettings c;
    // With this switch off, betweenCutDb, expectedInputTruePeakDbTp and bypass of the peak clipper
    // stay out of the hash, and their entries in everyFoldedField would collide with the base.
    c.layout.truePeak = 1;
    return c;
}

TEST (MasterPlan, EveryFoldedFieldChangesTheFingerprint)
{
    const std::uint64_t base = MasterPlan::fingerprint (withPeakCut());
    // Seeded with the unchanged chain, so a field that the fingerprint ignores collides with
    // "defaults", while two fields that are mixed up with each other collide under the other
    // field's name.
    std::map<std::uint64_t, std::string> seen { { base, "defaults" } };
    const auto changes = everyFoldedField();
    // 68 single entries plus 24 bands of 10 + 5 x 6 = 40 gives 1028. The count catches a lost
    // entry or a changed band or slot count, but it can't notice a new field that nobody listed;
    // that field needs an entry and a higher number here.
    EXPECT_EQ (changes.size(), 68u + 24u * (10u + 5u * 6u));
    for (const FieldChange& f : changes)
    {
        // Starts from a fresh chain each time, so the changes don't add up and the order of the
        // list has no effect.
        ChainSettings c = withPeakCut();
        f.change (c);
        const std::uint64_t h = MasterPlan::fingerprint (c);
        // emplace leaves an existing entry alone and returns it, so on a collision at->second is
        // the name of the field that produced this hash first.
        const auto [at, fresh] = seen.emplace (h, f.field);
        EXPECT_TRUE (fresh) << f.field << " hashes like " << at->second;
    }
}

TEST (MasterPlan, PeakCutValuesCountOnlyWithItsSwitch)
{
    // Just these three peak clipper fields depend on the switch. cutDb and referenceDb are not
    // listed, and neither are the limiter's cut fields.
    const std::vector<Change> peakCutOnly {
        [] (ChainSettings& c) { c.stages.peakClipper.betweenCutDb = 1.5; },
        [] (ChainSettings& c) { c.stages.peakClipper.expectedInputTruePeakDbTp = -3.0; },
        [] (ChainSettings& c) { c.stages.peakClipper.bypass = 1; },
    };
    const std::uint64_t off = MasterPlan::fingerprint (ChainSettings {});
    const std::uint64_t on = MasterPlan::fingerprint (withPeakCut());
    // Needed before the loop: if the switch itself did not count, the two reference hashes would
    // be equal and the checks below would contradict each other.
    EXPECT_NE (off, on);
    for (const Change& change : peakCutOnly)
    {
        // The same edit is tried twice, on a chain with the switch off, where the hash must stay,
        // and on one with it on, where the hash must move.
        ChainSettings a;
        change (a);
        EXPECT_EQ (MasterPlan::fingerprint (a), off);
        ChainSettings b = withPeakCut();
        change (b);
        EXPECT_NE (MasterPlan::fingerprint (b), on);
    }
}

TEST (MasterPlan, FlagsFoldAsOneWhateverTheirValue)
{
    // The two lists are matched by index, so entry i has to set the same field in both. A new flag
    // is added to both at the same position.
    const std::vector<Change> setTo1 {
        [] (ChainSettings& c) { c.layout.saturation = 1; },
        [] (ChainSettings& c) { c.layout.monoBassA = 1; },
        [] (ChainSettings& c) { c.stages.bands[3].on = 1; },
        [] (ChainSettings& c) { c.stages.glueRouting.glueBypassed = 1; },
        [] (ChainSettings& c) { c.stages.dither.autoBlank = 1; },
    };
    const std::vector<Change> setTo2 {
        [] (ChainSettings& c) { c.layout.saturation = 2; },
        [] (ChainSettings& c) { c.layout.monoBassA = 2; },
        [] (ChainSettings& c) { c.stages.bands[3].on = 2; },
        [] (ChainSettings& c) { c.stages.glueRouting.glueBypassed = 2; },
        [] (ChainSettings& c) { c.stages.dither.autoBlank = 0xff; },
    };
    // Compares two chains that differ only in which nonzero value the flag holds, for instance
    // saturation 1 against 2 or autoBlank 1 against 0xff. Folding the raw byte would separate
    // them.
    for (std::size_t i = 0; i < setTo1.size(); ++i)
    {
        ChainSettings one, two;
        setTo1[i] (one);
        setTo2[i] (two);
        EXPECT_EQ (MasterPlan::fingerprint (two), MasterPlan::fingerprint (one)) << i;
    }
    ChainSettings origin;
    origin.settingsOrigin = 2;  // a word, not a flag
    EXPECT_NE (MasterPlan::fingerprint (origin), MasterPlan::fingerprint (ChainSettings {}));
}

TEST (MasterPlan, EveryNaNFoldsAsTheCanonicalOne)
{
    // All of these are NaNs that differ in sign, quiet bit or payload: the exponent bits are all
    // ones and the mantissa is not zero. A fold of the raw bits would give each its own hash.
    const std::vector<std::uint64_t> doubles { 0xfff8000000000000ull, 0x7ff8000000000001ull, 0x7ff0000000000001ull,
                                               0xfff4000000000abcull, 0x7fffffffffffffffull };
    const std::vector<std::uint32_t> floats { 0xffc00000u, 0x7fc00001u, 0x7f800001u, 0xffffffffu };
    // The doubles are compared with this untouched chain, so the check relies on cutDb and
    // expectedInputTruePeakDbTp being NaN by default. The peak cut has to be on, or the second of
    // them would not reach the hash at all.
    const ChainSettings written = withPeakCut();
    ChainSettings writtenFloat = written;
    // The float case gets a reference of its own, with an ordinary quiet NaN written into bias,
    // instead of leaning on that field's default.
    writtenFloat.stages.saturation.bias = std::numeric_limits<float>::quiet_NaN();
    for (std::uint64_t bits : doubles)
    {
        ChainSettings c = written;
        // bit_cast sets the exact pattern, sign and payload included, which no arithmetic on a NaN
        // would promise.
        c.stages.peakClipper.cutDb = std::bit_cast<double> (bits);
        c.stages.peakClipper.expectedInputTruePeakDbTp = std::bit_cast<double> (bits);
        EXPECT_EQ (MasterPlan::fingerprint (c), MasterPlan::fingerprint (written)) << std::hex << bits;
    }
    for (std::uint32_t bits : floats)
    {
        ChainSettings c = written;
        c.stages.saturation.bias = std::bit_cast<float> (bits);
        EXPECT_EQ (MasterPlan::fingerprint (c), MasterPlan::fingerprint (writtenFloat)) << std::hex << bits;
    }
    // Infinities are numbers, not NaNs, and keep their sign.
    ChainSettings up = written, down = written;
    up.stages.peakClipper.cutDb = std::numeric_limits<double>::infinity();
    down.stages.peakClipper.cutDb = -std::numeric_limits<double>::infinity();
    // The first check keeps infinity apart from the NaN that stands in cutDb by default, the
    // second keeps +infinity apart from -infinity.
    EXPECT_NE (MasterPlan::fingerprint (up), MasterPlan::fingerprint (written));
    EXPECT_NE (MasterPlan::fingerprint (up), MasterPlan::fingerprint (down));
}

TEST (MasterPlan, DefaultsAreWrittenWhole)
{
    // The plan is dirtied before the call. On a fresh plan, a field that masterPlanDefaults forgot
    // would still hold its initial value and pass unnoticed; here maxPasses would stay 12 instead
    // of 4.
    MasterPlan plan;
    plan.search.maxPasses = 12;
    plan.secondSearch.aim = -9.0;
    plan.altStages.dither.bits = 16;
    plan.curveRulesPresent = 1;
    plan.runFrames = 44100;
    masterPlanDefaults (plan);
    EXPECT_EQ (plan.status, 31);
    EXPECT_EQ (plan.search.maxPasses, 4);
    // NaN is not equal to itself, so the unset values are tested with isnan; EXPECT_EQ against a
    // NaN would fail even when the value is right.
    EXPECT_TRUE (std::isnan (plan.secondSearch.aim));
    EXPECT_EQ (plan.altStages.dither.bits, 24);
    EXPECT_EQ (plan.curveRulesPresent, 0);
    EXPECT_EQ (plan.runFrames, 0);
    EXPECT_TRUE (std::isnan (plan.handDriveRatio));
    EXPECT_TRUE (std::isnan (plan.floorLufs));
    EXPECT_EQ (plan.crest.blockHops, 4);
    // Compares the whole chain through its hash instead of field by field. It sees only what is
    // folded, so the three peak clipper values that need the switch are not covered by this line.
    EXPECT_EQ (MasterPlan::fingerprint (plan.chain), MasterPlan::fingerprint (ChainSettings {}));

    const SearchSettings& s = plan.search;
    EXPECT_EQ (s.tolerance, 0.1);
    EXPECT_EQ (s.peakMargin, 0.05);
    // With +infinity here and -infinity as lowerBound, any finite number lies between the two, so
    // neither default holds back a finite value.
    EXPECT_EQ (s.statisticCap, std::numeric_limits<double>::infinity());
    EXPECT_EQ (s.cappedStatistic, CappedStatistic::maximum);
    EXPECT_EQ (s.lowerBound, -std::numeric_limits<double>::infinity());
    EXPECT_EQ (s.totalsStep, 0.1);
    EXPECT_EQ (s.grTraceBuckets, 1000);
    EXPECT_EQ (s.limiterActiveInputDb, -60.0);
    EXPECT_EQ (s.momentaryValues, nullptr);
    EXPECT_EQ (s.leastStatisticChange, 0.5);
    EXPECT_EQ (s.step, 0.25);
    EXPECT_EQ (s.manualClipMaxDb, 6.0);
    EXPECT_TRUE (std::isnan (s.priorSlope));
    EXPECT_EQ (s.steered, 0);
}
} // namespace
