/*
 * Checks how the cost and progress sections of the tuning document bind, first from the document
 * as it stands and then after small edits to its text. A case is a name, a list of LineEdit values
 * made with set and drop, and the problems expected under the section, written as "Name path" in
 * the order they are reported. The case tables go to expectSectionCases together with the
 * section's name. The test of a problem's position binds its edited text itself, because it needs
 * the tree beside the problems. The tests share nothing but constant data and two text helpers, so
 * they can run in any order.
 */
#include "TuningTextEdits.h"

#include "core/tuning/sections/CostTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "core/tuning/sections/ProgressTuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningedits;

namespace
{
// The thirteen keys stand in the order in which their problems are expected below. The zero-sum
// cases depend on the list being complete: a weight left out here would keep its built-in value,
// the sum would stay above 0, and the problem at the table would not appear.
const std::vector<std::string> weightKeys { "loudness", "report", "lowEnd120", "lowEnd150", "forensics", "stereo", "lowEndSweep",
                                            "stereoBursts", "crest", "hum", "tempo", "waveformIndex", "excursionsIndex" };

// Every analysis weight set to value.
std::vector<LineEdit> allWeights (const std::string& value)
{
    // There is one edit for each key, and the caller owns the list, so a case may append a further
    // edit that sets one of the weights again.
    std::vector<LineEdit> edits;
    for (const std::string& key : weightKeys)
        edits.push_back (set ("progress.analysis.weights", key, value));
    return edits;
}

// Writes the whole pumping table as one inline value. The arguments are text, so a case controls
// how each number is written. The settle time is fixed at 2 because the limits tested with this
// helper lie between the other three: pumping ("1", "20", "40") gives a low-pass of 20 Hz against
// a trace rate of 40 Hz.
std::string pumping (const std::string& highPass, const std::string& lowPass, const std::string& traceRate)
{
    return "{ highPassHz = " + highPass + ", lowPassHz = " + lowPass + ", settleSeconds = 2, minTraceRateHz = " + traceRate + " }";
}
} // namespace

TEST (CostProgress, BuiltinSectionsBindAndAreKept)
{
    // The load covers more than these two sections, so the loop looks at problem paths and lets
    // problems elsewhere pass. Without it, a refused key could go unnoticed here if its value is
    // not among those compared below.
    const Loaded loaded = load();
    for (const Problem& p : loaded.problems)
        EXPECT_FALSE (isUnder (p.path, "cost") || isUnder (p.path, "progress")) << p.name << " " << p.path;

    // The doubles are compared exactly. That holds because a value goes from its decimal text to a
    // double with no arithmetic on the way, so 0.1 in the document and 0.1 here round to the same
    // number.
    const CostTuning& c = loaded.tuning.cost;
    EXPECT_EQ (c.activityBelowIntegratedLu, 42.0);
    EXPECT_EQ (c.limiterActiveInputDb, -60.0);
    EXPECT_EQ (c.blockSeconds, 0.1);
    EXPECT_EQ (c.relativeGateLu, -20.0);
    EXPECT_EQ (c.tooQuietBelowLufs, -55.0);
    EXPECT_EQ (c.grWindowSeconds, 0.004);
    EXPECT_EQ (c.grTraceBucketsMin, 1000);
    EXPECT_EQ (c.grTraceBucketsMax, 65536);
    // The outer parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    EXPECT_EQ (c.printedQuantiles, (std::vector<double> { 0.5, 0.95 }));
    // These four values satisfy both limits of the Pumping test: 8 Hz lies above the high-pass of
    // 1 Hz and below 20 Hz, half the trace rate of 40 Hz.
    EXPECT_EQ (c.pumping.highPassHz, 1.0);
    EXPECT_EQ (c.pumping.lowPassHz, 8.0);
    EXPECT_EQ (c.pumping.settleSeconds, 2.0);
    EXPECT_EQ (c.pumping.minTraceRateHz, 40.0);
    EXPECT_EQ (c.sections.changeLu, 3.0);
    EXPECT_EQ (c.sections.masterShorterByAtMost, 0.1);
    EXPECT_EQ (c.sections.worstNamedAbove, 2);
    EXPECT_EQ (c.sections.quantile, 0.95);
    // A window of 10 s with a hop of 5 s gives two hops, a whole number as the hop rule demands.
    // The cases in DamageHopsAndGradeFloors mostly change the hop alone and count on this window
    // of 10 s.
    EXPECT_EQ (c.damage.windowSeconds, 10.0);
    EXPECT_EQ (c.damage.hopSeconds, 5.0);
    EXPECT_EQ (c.damage.gradeFloorsOdg, (std::vector<double> { -0.5, -1.5, -2.5, -3.5 }));
    EXPECT_EQ (c.damage.referenceBelowDb, 60.0);
    EXPECT_EQ (c.damage.resamplerTaps, 32);

    const ProgressTuning& p = loaded.tuning.progress;
    EXPECT_EQ (p.analysis.referenceSeconds, 240.0);
    EXPECT_EQ (p.analysis.estimateFromSeconds, 1.0);
    // Four of the thirteen weights are sampled, among them the last of the list, with up to three
    // digits after the point.
    EXPECT_EQ (p.analysis.weights.loudness, 449.51);
    EXPECT_EQ (p.analysis.weights.lowEndSweep, 0.038);
    EXPECT_EQ (p.analysis.weights.crest, 4501.161);
    EXPECT_EQ (p.analysis.weights.excursionsIndex, 450.0);
    EXPECT_EQ (p.master.passWeight, 1.0);
    EXPECT_EQ (p.master.measureWeight, 0.15);
    EXPECT_EQ (p.master.expectedPasses, 4);
    EXPECT_EQ (p.master.expectedPassesMaxNuke, 12);
    EXPECT_EQ (p.master.rule4.convertWeight, 0.3);
    EXPECT_EQ (p.master.rule4.replayPassWeight, 1.0);
    EXPECT_EQ (p.master.rule4.deliveryCheckWeight, 0.2);
    EXPECT_EQ (p.master.rule4.saturationPasses, 3);
    EXPECT_EQ (p.master.rule4.landingPasses, 4);
    EXPECT_EQ (p.master.rule4.approachProbes, 0.5);
}

TEST (CostProgress, AnalysisWeightsMustNotAllBeZero)
{
    // With the weights at 0 the sum is 0, which is refused. This copy then gets one weight back.
    std::vector<LineEdit> oneWeight = allWeights ("0");
    // The hum key is now edited twice, to 0 and then to 0.001. The case expects no problem, so the
    // later edit has to win, and a sum of just 0.001 has to be enough.
    oneWeight.push_back (set ("progress.analysis.weights", "hum", "0.001"));
    // A weight of -1 is out of range, so each of the thirteen keys brings its own problem. The
    // refused values do not enter the sum, which adds a fourteenth problem at the table.
    std::vector<LineEdit> noWeights = allWeights ("-1");
    // Dropping the weights table gives two problems, since the weights stay at 0 and the sum is
    // still checked. Dropping progress.analysis as well gives one, so neither the table nor the
    // sum is looked at then. A tempo of 10000001 is refused alone, because the other weights keep
    // the sum above 0.
    expectSectionCases ("progress", {
        { "all zero", allWeights ("0"), { "OutOfRange progress.analysis.weights" } },
        { "one weight of 0.001", oneWeight, {} },
        // Weights that fail count with the 0 they were left at.
        { "all refused", noWeights,
          { "OutOfRange progress.analysis.weights.loudness", "OutOfRange progress.analysis.weights.report",
            "OutOfRange progress.analysis.weights.lowEnd120", "OutOfRange progress.analysis.weights.lowEnd150",
            "OutOfRange progress.analysis.weights.forensics", "OutOfRange progress.analysis.weights.stereo",
            "OutOfRange progress.analysis.weights.lowEndSweep", "OutOfRange progress.analysis.weights.stereoBursts",
            "OutOfRange progress.analysis.weights.crest", "OutOfRange progress.analysis.weights.hum",
            "OutOfRange progress.analysis.weights.tempo", "OutOfRange progress.analysis.weights.waveformIndex",
            "OutOfRange progress.analysis.weights.excursionsIndex", "OutOfRange progress.analysis.weights" } },
        { "no weights table", { drop ("progress.analysis.weights") },
          { "Missing progress.analysis.weights", "OutOfRange progress.analysis.weights" } },
        { "weight too large", { set ("progress.analysis.weights", "tempo", "10000001") }, { "OutOfRange progress.analysis.weights.tempo" } },
        { "an unknown item", { set ("progress.analysis.weights", "spectrum", "1") }, { "UnknownKey progress.analysis.weights.spectrum" } },
        { "reference of 0 s", { set ("progress.analysis", "referenceSeconds", "0") }, { "OutOfRange progress.analysis.referenceSeconds" } },
        { "no analysis", { drop ("progress.analysis"), drop ("progress.analysis.weights") }, { "Missing progress.analysis" } },
    });
}

// The sum belongs to no single key, so its problem has to point at the table that holds the
// weights. The case tables compare name and path; this test adds the position.
TEST (CostProgress, SumProblemStandsAtTheWeightsTable)
{
    const BoundText bound = bindTuningText (editedTuning (allWeights ("0")));
    // The pointer leads into bound.tree, so bound has to outlive it. It is null where the path
    // breaks, hence the assertion before its position is read.
    const Value* weights = config::testing::valueAt (bound.tree, { "progress", "analysis", "weights" });
    ASSERT_NE (weights, nullptr);
    // Problems of other sections are left out, so the count below speaks for progress alone.
    std::vector<BinderProblem> mine;
    for (const BinderProblem& p : bound.problems)
        if (isUnder (p.path, "progress"))
            mine.push_back (p);
    // This has to be an assertion that ends the test, since the next lines index the first
    // element.
    ASSERT_EQ (mine.size(), 1u);
    EXPECT_EQ (mine[0].path, "progress.analysis.weights");
    EXPECT_EQ (mine[0].position, weights->position);
}

TEST (CostProgress, MasterProgress)
{
    const std::string master = "progress.master";
    const std::string rule4 = "progress.master.rule4";
    // The work check needs something above 0 from the passes or from the measuring, and reports at
    // passWeight. With expectedPasses refused, the built-in measureWeight of 0.15 is enough and
    // one problem remains; with measureWeight at 0 too, the work problem follows. In rule4,
    // convertWeight and saturationPasses may be 0, but wholePassWeight, replayPassWeight and
    // landingPasses may not.
    expectSectionCases ("progress", {
        { "no pass or measure weight", { set (master, "passWeight", "0"), set (master, "measureWeight", "0") },
          { "OutOfRange progress.master.passWeight" } },
        { "only a measure weight", { set (master, "passWeight", "0"), set (master, "measureWeight", "0.001") }, {} },
        { "only a pass weight", { set (master, "measureWeight", "0") }, {} },
        // A failed expectedPasses stays at 0, so only the measure weight counts.
        { "expected passes 0", { set (master, "expectedPasses", "0") }, { "OutOfRange progress.master.expectedPasses" } },
        { "expected passes 0 and no measure", { set (master, "expectedPasses", "0"), set (master, "measureWeight", "0") },
          { "OutOfRange progress.master.expectedPasses", "OutOfRange progress.master.passWeight" } },
        { "expected passes as a decimal", { set (master, "expectedPasses", "4.0") }, { "WrongType progress.master.expectedPasses" } },
        { "max passes 1001", { set (master, "expectedPassesMaxDense", "1001") }, { "OutOfRange progress.master.expectedPassesMaxDense" } },
        { "whole pass weighs 0", { set (rule4, "wholePassWeight", "0") }, { "OutOfRange progress.master.rule4.wholePassWeight" } },
        { "conversion weighs 0", { set (rule4, "convertWeight", "0") }, {} },
        { "replay weighs 0", { set (rule4, "replayPassWeight", "0") }, { "OutOfRange progress.master.rule4.replayPassWeight" } },
        { "no saturation passes", { set (rule4, "saturationPasses", "0") }, {} },
        { "no landing passes", { set (rule4, "landingPasses", "0") }, { "OutOfRange progress.master.rule4.landingPasses" } },
        { "share above 1", { set (rule4, "passRenderShare", "1.01") }, { "OutOfRange progress.master.rule4.passRenderShare" } },
        { "6 probes", { set (rule4, "approachProbes", "6") }, { "OutOfRange progress.master.rule4.approachProbes" } },
        // The work check runs before rule4, whose problems follow it.
        { "check before rule4", { set (master, "passWeight", "0"), set (master, "measureWeight", "0"), drop (rule4, "tailWeight") },
          { "OutOfRange progress.master.passWeight", "Missing progress.master.rule4.tailWeight" } },
        { "no rule4", { drop (rule4) }, { "Missing progress.master.rule4" } },
    });
}

TEST (CostProgress, CostKeysAndQuantiles)
{
    // The bucket counts may be equal, so 5000 and 5000 pass while 5000 and 4999 fail at the
    // maximum. The order is compared after the minimum has passed its range. The quantiles are
    // range-checked first, so 1.5 is reported at its index; a list within range has to match the
    // fixed one in length, order and value. The match is by number: [0.50, 0.950] passes.
    expectSectionCases ("cost", {
        { "equal bucket counts", { set ("cost", "grTraceBucketsMin", "5000"), set ("cost", "grTraceBucketsMax", "5000") }, {} },
        { "max below min", { set ("cost", "grTraceBucketsMin", "5000"), set ("cost", "grTraceBucketsMax", "4999") },
          { "OutOfOrder cost.grTraceBucketsMax" } },
        { "min out of range, no order check", { set ("cost", "grTraceBucketsMin", "0"), set ("cost", "grTraceBucketsMax", "1") },
          { "OutOfRange cost.grTraceBucketsMin" } },
        { "buckets as decimal", { set ("cost", "grTraceBucketsMax", "65536.0") }, { "WrongType cost.grTraceBucketsMax" } },
        { "other quantiles", { set ("cost", "printedQuantiles", "[0.5, 0.9]") }, { "Fixed cost.printedQuantiles" } },
        { "quantile above 1", { set ("cost", "printedQuantiles", "[0.5, 1.5]") }, { "OutOfRange cost.printedQuantiles[1]" } },
        { "quantiles swapped", { set ("cost", "printedQuantiles", "[0.95, 0.5]") }, { "Fixed cost.printedQuantiles" } },
        { "one more quantile", { set ("cost", "printedQuantiles", "[0.5, 0.95, 0.99]") }, { "Fixed cost.printedQuantiles" } },
        { "no quantiles", { set ("cost", "printedQuantiles", "[]") }, { "Fixed cost.printedQuantiles" } },
        { "same quantiles written longer", { set ("cost", "printedQuantiles", "[0.50, 0.950]") }, {} },
        { "quantiles not an array", { set ("cost", "printedQuantiles", "0.5") }, { "WrongType cost.printedQuantiles" } },
        { "gate above 0", { set ("cost", "relativeGateLu", "1") }, { "OutOfRange cost.relativeGateLu" } },
        { "trace window 0", { set ("cost", "grWindowSeconds", "0") }, { "OutOfRange cost.grWindowSeconds" } },
        { "an unknown key", { set ("cost", "extra", "1") }, { "UnknownKey cost.extra" } },
    });
}

TEST (CostProgress, Pumping)
{
    // The low-pass has to lie strictly between the high-pass and half the trace rate. At a rate of
    // 40 Hz the upper limit is 20 Hz, so 20 fails and 19.99 passes. With a high-pass of 30 Hz, 25
    // Hz breaks both limits, and the order problem comes first. The case without a settle time
    // writes its table by hand because the helper supplies that key.
    expectSectionCases ("cost", {
        { "low-pass at half the trace rate", { set ("cost", "pumping", pumping ("1", "20", "40")) }, { "AboveNyquist cost.pumping.lowPassHz" } },
        { "low-pass just below it", { set ("cost", "pumping", pumping ("1", "19.99", "40")) }, {} },
        { "low-pass at the high-pass", { set ("cost", "pumping", pumping ("1", "1", "40")) }, { "OutOfOrder cost.pumping.lowPassHz" } },
        { "both at once", { set ("cost", "pumping", pumping ("30", "25", "40")) },
          { "OutOfOrder cost.pumping.lowPassHz", "AboveNyquist cost.pumping.lowPassHz" } },
        // A trace rate that fails leaves nothing to compare with.
        { "trace rate out of range", { set ("cost", "pumping", pumping ("1", "8", "0.5")) }, { "OutOfRange cost.pumping.minTraceRateHz" } },
        { "high-pass out of range", { set ("cost", "pumping", pumping ("0", "8", "40")) }, { "OutOfRange cost.pumping.highPassHz" } },
        { "no settle time", { set ("cost", "pumping", "{ highPassHz = 1, lowPassHz = 8, minTraceRateHz = 40 }") },
          { "Missing cost.pumping.settleSeconds" } },
        { "pumping not a table", { set ("cost", "pumping", "8") }, { "WrongType cost.pumping" } },
    });
}

TEST (CostProgress, DamageHopsAndGradeFloors)
{
    const std::string damage = "cost.damage";
    // The window divided by the hop has to be a whole number no greater than 4. At 10 s, a hop of
    // 2.5 s gives 4 and passes, 2 s gives 5 and 3 s gives 3.33, which fail. A hop of 0.333333333 s
    // in a 1 s window gives about 3.000000003 and is not rounded to 3. Grade floors have to be
    // four, strictly falling, from 0 down to -4; a wrong count is reported as OutOfOrder too.
    expectSectionCases ("cost", {
        { "five hops", { set (damage, "hopSeconds", "2") }, { "OutOfRange cost.damage.hopSeconds" } },
        { "3.33 hops", { set (damage, "hopSeconds", "3") }, { "OutOfRange cost.damage.hopSeconds" } },
        { "four hops", { set (damage, "hopSeconds", "2.5") }, {} },
        { "one hop", { set (damage, "hopSeconds", "10") }, {} },
        { "hop longer than the window", { set (damage, "hopSeconds", "30") }, { "OutOfRange cost.damage.hopSeconds" } },
        { "three hops of a third", { set (damage, "windowSeconds", "1"), set (damage, "hopSeconds", "0.333333333") },
          { "OutOfRange cost.damage.hopSeconds" } },
        { "hop below its range", { set (damage, "hopSeconds", "0.2") }, { "OutOfRange cost.damage.hopSeconds" } },
        { "three floors", { set (damage, "gradeFloorsOdg", "[-0.5, -1.5, -2.5]") }, { "OutOfOrder cost.damage.gradeFloorsOdg" } },
        { "equal floors", { set (damage, "gradeFloorsOdg", "[-0.5, -0.5, -2.5, -3.5]") }, { "OutOfOrder cost.damage.gradeFloorsOdg" } },
        { "rising floors", { set (damage, "gradeFloorsOdg", "[-3.5, -2.5, -1.5, -0.5]") }, { "OutOfOrder cost.damage.gradeFloorsOdg" } },
        { "floor below -4", { set (damage, "gradeFloorsOdg", "[-0.5, -1.5, -2.5, -4.5]") },
          { "OutOfRange cost.damage.gradeFloorsOdg[3]" } },
        { "floors at the edges", { set (damage, "gradeFloorsOdg", "[0, -1, -2, -4]") }, {} },
        { "taps 7", { set (damage, "resamplerTaps", "7") }, { "OutOfRange cost.damage.resamplerTaps" } },
    });
}

TEST (CostProgress, NestedTablesBindInTheirOwnOrder)
{
    // Problems come in binding order: pumping, then damage, then sections. A missing table takes
    // its turn in that order and gives one problem, with none for the keys it would have held.
    // Changing the order in which the binder reads the tables therefore breaks these cases even
    // when the same problems are found.
    expectSectionCases ("cost", {
        { "no sections", { drop ("cost.sections") }, { "Missing cost.sections" } },
        // sections is read after damage although the document writes it before.
        { "sections and damage faulty", { set ("cost.sections", "quantile", "2"), set ("cost.damage", "resamplerTaps", "7"),
                                          set ("cost", "pumping", pumping ("1", "1", "40")) },
          { "OutOfOrder cost.pumping.lowPassHz", "OutOfRange cost.damage.resamplerTaps", "OutOfRange cost.sections.quantile" } },
        { "no sections after other problems", { drop ("cost.sections"), set ("cost.damage", "hopSeconds", "2") },
          { "OutOfRange cost.damage.hopSeconds", "Missing cost.sections" } },
        { "worst named as decimal", { set ("cost.sections", "worstNamedAbove", "2.0") }, { "WrongType cost.sections.worstNamedAbove" } },
        { "a share above 1", { set ("cost.sections", "minComparedShare", "1.5") }, { "OutOfRange cost.sections.minComparedShare" } },
        { "no damage", { drop ("cost.damage") }, { "Missing cost.damage" } },
    });
}
