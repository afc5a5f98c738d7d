/*
 * Turns chain settings and a master's record into values for the messages layer, reading their
 * input and changing none of it. Integer flags become bools, and readings that are invalid or not
 * finite become empty optionals. masterResultsOf gathers what the block, cost, grade and curve
 * conversions return, while chainSummaryOf goes through chainFactsOf. Figures are often copied
 * whether or not their stage ran, so they are to be read together with the flag beside them.
 */
#include "core/jobs/MasterNoteFacts.h"

#include "core/chain/LoudnessModes.h"
#include "core/chain/ModeLaws.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cmath>
#include <optional>

namespace vantrel::session
{
namespace
{
// A loudness of minus infinity, as silence gives, comes out absent even when it is flagged valid.
std::optional<double> headline (const SearchEndResults& r, SearchEndResults::Headline which)
{
    const HeadlineReading& h = r.headline[which];
    return h.valid != 0 && std::isfinite (h.value) ? std::optional<double> (h.value) : std::nullopt;
}

// The same rule as headline, for a reading that stands outside the headline table.
std::optional<double> present (const HeadlineReading& h)
{
    return h.valid != 0 && std::isfinite (h.value) ? std::optional<double> (h.value) : std::nullopt;
}

// The status travels with the value, so a pending reading can be told from one that will not come.
NoteReading noteReading (const Reading& r)
{
    return { r.status, r.value, r.present() };
}

// Four flags must agree, and only the band's first slot is asked. A band with on 1 and suspended 0
// whose first slot has on 1 and off 1 counts as off.
bool bandOn (const StageSettings& stages, std::size_t band)
{
    const BandSettings& b = stages.bands[band];
    return b.on != 0 && b.suspended == 0 && b.slots[0].on != 0 && b.slots[0].off == 0;
}
} // namespace

ChainFacts chainFactsOf (const ChainSettings& settings)
{
    const ChainLayout& layout = settings.layout;
    const StageSettings& stages = settings.stages;
    // One bypass or a layout without bands turns off every band fact below, whatever the single
    // bands say.
    const bool bands = layout.bands != 0 && stages.bandsBypassed == 0;
    ChainFacts f;
    f.highPassOn = bands && bandOn (stages, 0);
    // Copied even when the filter is off, so it means something only beside highPassOn.
    f.highPassHz = stages.bands[0].slots[0].hz;
    f.highPassSlope = stages.bands[0].slots[0].slope;
    f.tiltOn = bands && bandOn (stages, 1);
    f.lowShelfOn = bands && bandOn (stages, 2);
    // Bands 0 to 2 have facts of their own; the rest fold into one flag, which stays true once a
    // band has set it.
    for (std::size_t b = 3; b < stages.bands.size(); ++b)
        f.bandEqOn = f.bandEqOn || (bands && bandOn (stages, b));
    f.monoBassOn = layout.monoBassA != 0 && stages.monoBassBypassed == 0 && stages.monoBass.on != 0;
    f.monoBassHz = stages.monoBass.hz;
    f.glueOn = layout.glue != 0 && stages.glueRouting.glueBypassed == 0;
    f.glueUpToDb = stages.glue.rangeDb;
    f.glueMix = stages.glueRouting.glueMix;
    f.saturationOn = layout.saturation != 0 && stages.saturationBypassed == 0;
    f.saturationDriveDb = stages.saturation.liftDb;
    f.limiterOn = layout.limiter != 0 && stages.limiterBypassed == 0;
    f.ceilingDbtp = stages.limiter.ceilingDb;
    // Taken from the limiter's settings as they stand, whatever limiterOn says.
    f.needlesOn = stages.limiter.peakCut;
    f.needlesDb = stages.limiter.cutHeadroomDb;
    // Only depths below 32 bits count as dithered: 16 or 24 can turn this on, 32 cannot.
    f.ditherOn = layout.dither != 0 && stages.ditherBypassed == 0 && stages.dither.bits < 32;
    f.ditherBits = stages.dither.bits;
    f.noiseShaping = stages.dither.shaping != 0;
    return f;
}

NoteCosts noteCostsOf (const CostReadings& c)
{
    NoteCosts n;
    // Filled by position from the lowest band to the highest, so the order must match how the
    // notes read them.
    n.bands = { noteReading (c[impactLossLow]), noteReading (c[impactLossLowMid]), noteReading (c[impactLossHighMid]),
                noteReading (c[impactLossHigh]) };
    n.impact = noteReading (c[impactLossWhole]);
    n.shape = noteReading (c[shapeComparison]);
    n.pumping = noteReading (c[limiterPumping]);
    n.limiterMedian = noteReading (c[limiterReductionMedian]);
    n.limiterP95 = noteReading (c[limiterReductionTop]);
    n.limiterActive = noteReading (c[limiterActiveShare]);
    n.activeShare = noteReading (c[sourceActiveShare]);
    n.worstSection = c.worstSection;
    n.worstNamed = c.worstSectionNamed != 0;
    n.outputRate = c.run.outputRate;
    // A null section pointer ends the loop at once and leaves the list empty, even if the count is
    // not 0.
    for (std::uint64_t i = 0; c.run.sections != nullptr && i < c.run.sectionCount; ++i)
    {
        const Section& s = c.run.sections[i];
        n.sections.push_back ({ s.start, s.end, s.deviation, s.compared });
    }
    return n;
}

GradeFigures gradeFiguresOf (const GradeResult& g)
{
    GradeFigures f;
    f.status = static_cast<std::uint8_t> (g.status);
    f.grade = g.grade;
    // Without a worst value the field keeps its initial state, so the number is not read from an
    // unset reading.
    if (g.worstOdg.present)
        f.worstOdg = g.worstOdg.value;
    return f;
}

CurvePlan curvePlanOf (const MasterRecord& record)
{
    CurvePlan c;
    const SearchEndResults& r = record.result.block;
    const auto mode = static_cast<config::LoudnessMode> (r.mode);
    // Without a result, or for a mode that is no curve mode, the plan goes back with its initial
    // values and present not set here.
    if (record.hasResult == 0 || ! isCurveMode (mode))
        return c;
    c.present = true;
    c.curve4 = isCurve4Mode (mode);
    c.baseMode = baseMaxMode (r.mode);
    const EngineTuning* tuning = engineTuning();
    // Without engine tuning the budget is 0.0, which looks the same as a budget of zero.
    c.limiterBudget = tuning != nullptr ? maxModeBudgetDb (tuning->tuning, r.mode) : 0.0;
    if (r.curve.present != 0)
        c.limiter = { present (r.curve.limiterPlanDb), present (r.curve.limiterTakenDb), std::nullopt,
                      static_cast<std::uint8_t> (r.curve.stopReason) };
    c.steeringStop = static_cast<std::uint8_t> (r.curve.stopReason);
    if (r.curve4.planPresent != 0)
    {
        // A push that is not finite becomes 0, while a cap that is not finite becomes absent: no
        // push and no cap are different statements.
        c.pumping.push = std::isfinite (r.curve4.pushDb) ? r.curve4.pushDb : 0.0;
        c.pumping.cap = present (r.curve4.pumpingCapDb);
        c.pumping.capped = r.curve4.pushLowered != 0;
    }
    return c;
}

// Target and ceiling are copied as they are; only the headline readings pass through the validity
// test.
ResultBlock resultBlockOf (const SearchEndResults& r, std::uint32_t checkPasses)
{
    ResultBlock block;
    block.targetLoudness = r.target;
    block.ceiling = r.ceiling;
    block.integrated = headline (r, SearchEndResults::loudness);
    block.truePeak = headline (r, SearchEndResults::truePeak);
    block.lra = headline (r, SearchEndResults::loudnessRange);
    block.plr = headline (r, SearchEndResults::peakToLoudness);
    block.gainApplied = headline (r, SearchEndResults::gainApplied);
    block.lraStatus = static_cast<std::uint8_t> (r.rangeStatus);
    block.plrStatus = static_cast<std::uint8_t> (r.plrStatus);
    block.checkPasses = checkPasses;
    return block;
}

MasterResults masterResultsOf (const MasterRecord& record)
{
    MasterResults m;
    const EngineResult& result = record.result;
    const SearchEndResults& r = result.block;
    const std::uint32_t passes = record.hasLanding != 0 ? record.landing.outcome.passRecordCount : 0;
    m.passDataPresent = passes > 0;
    // The landing's own count wins when it is above 0: 3 records with 5 reading passes give 5,
    // with 0 reading passes 3. passDataPresent looks at the records alone.
    m.passCount = record.hasLanding != 0 && record.landing.readingPasses > 0 ? record.landing.readingPasses : passes;
    if (record.hasResult != 0)
        m.block = resultBlockOf (r, result.checkPasses);
    m.costsMeasured = result.costsPresent != 0;
    if (m.costsMeasured)
        m.costs = noteCostsOf (result.costs);
    m.crest = record.crest.message();
    m.grade = gradeFiguresOf (result.grade);
    m.loudnessMode = r.mode;
    m.curve = curvePlanOf (record);
    return m;
}

// The landing flag and the pointer are both tested before the count is used, so a landing without
// records gives an empty list.
std::vector<MasterPassRecord> passRecordsOf (const MasterRecord& record)
{
    std::vector<MasterPassRecord> passes;
    const LandingOutcome& outcome = record.landing.outcome;
    if (record.hasLanding == 0 || outcome.passRecords == nullptr)
        return passes;
    for (std::uint32_t i = 0; i < outcome.passRecordCount; ++i)
    {
        const PassRecord& p = outcome.passRecords[i];
        passes.push_back ({ p.gainDb, p.loudness, p.truePeak, p.limiterMaximumDb, p.peaksWithinCeiling != 0,
                            p.overLimiterBudget != 0 });
    }
    return passes;
}

DeviceFigures deviceFiguresOf (const MasterRecord& record)
{
    DeviceFigures figures;
    figures.curve = curvePlanOf (record);
    figures.shares = record.result.shares;
    return figures;
}

DeviceSummary chainSummaryOf (const MasterRecord& record, const ChainSettings& chain)
{
    const ChainFacts facts = chainFactsOf (chain);
    const SearchEndResults& r = record.result.block;
    // For a nonzero route the dither comes from what the result says was applied, the limiter from
    // the settings. Otherwise the summary combines the facts with the result's shares.
    if (r.route != 0)
        return chainSummary (facts, r.ditherApplied != 0, facts.limiterOn);
    return chainSummaryDetailed (facts, record.result.shares);
}
} // namespace vantrel::session
