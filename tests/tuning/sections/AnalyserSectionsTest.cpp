/*
 * Changes single values in the built-in tuning text, binds the result and checks which problems
 * the stereoBursts and crest sections report and which values they keep. Binding works in two
 * stages: the keys are checked one by one for presence, type, bounds and step, and then the
 * section as a whole is put to its planner, which may refuse the combination. The second stage
 * needs the planned keys to have bound, so one bad key can hide a planner refusal. Expected
 * problems are written as a code and a path, and a planner's refusal carries the path of the
 * section.
 */
#include "BuiltinTuningEdits.h"

#include "core/tuning/FootprintPlanners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::testing;

namespace
{
// The value is put into the document as source text, so a TOML string must bring its own quotes,
// as in "\"6\"". Without a value, as dropped makes it, the edit removes the key.
TuningEdit bursts (std::string_view key, std::string value) { return { { "stereoBursts", key }, std::move (value) }; }
TuningEdit crest (std::string_view key, std::string value) { return { { "crest", key }, std::move (value) }; }
TuningEdit dropped (std::string_view section, std::string_view key) { return { { section, key }, std::nullopt }; }

// Limits the comparisons to these two sections, so problems elsewhere in the tuning do not show up
// in the results.
const std::vector<std::string_view> analysers { "stereoBursts", "crest" };
} // namespace

TEST (AnalyserSections, BuiltinValuesBindAndPlan)
{
    const Loaded loaded = bindTuningText (tuningWith());
    EXPECT_TRUE (tuningProblemsUnder (loaded, analysers).empty()) << ::testing::PrintToString (tuningProblemsUnder (loaded, analysers));

    // Exact comparison of the doubles is fine, as every expected value is a whole number.
    const StereoBurstsTuning& b = loaded.tuning.stereoBursts;
    EXPECT_EQ (b.bandLowHz, 5000.0);
    EXPECT_EQ (b.bandHighHz, 9000.0);
    EXPECT_EQ (b.hopMs, 10.0);
    EXPECT_EQ (b.baselineMs, 2000.0);
    EXPECT_EQ (b.enterDb, 6.0);
    EXPECT_EQ (b.exitDb, 3.0);
    EXPECT_EQ (b.eventCapacity, 16384);
    EXPECT_TRUE (stereoBurstsPlanFits (b));

    const CrestTuning& c = loaded.tuning.crest;
    EXPECT_EQ (c.bandEdgesHz, (std::vector<double> { 120.0, 2000.0, 6000.0 }));
    EXPECT_EQ (c.hopMs, 100.0);
    EXPECT_EQ (c.blockHops, 4);
    EXPECT_EQ (c.bandShareFloorDb, -40.0);
    EXPECT_EQ (c.floorDb, -70.0);
    EXPECT_EQ (c.belowMeanSquareDb, 42.0);
    EXPECT_EQ (c.noProgrammeDb, -200.0);
    EXPECT_TRUE (crestPlanFits (c));

    // What the analysers are then planned with: a 441-frame hop and a 200-hop baseline at
    // 44100 Hz, and a crest hop of ten 80-frame units at 8000 Hz.
    const BurstSettings burst { b.bandLowHz, b.bandHighHz, b.hopMs, b.baselineMs, b.enterDb, b.exitDb, b.eventCapacity };
    const AnalysisFootprint burstPlan = planAnalysisFootprint (44100.0, 1, burst);
    // 44100 frames a second for 10 ms are 441 frames, and 2000 ms of baseline divided by 10 ms are
    // 200 hops.
    EXPECT_EQ (burstPlan.hopFrames, 441u);
    EXPECT_EQ (burstPlan.baselineHops, 200u);
    const CrestSettings crestSettings { { c.bandEdgesHz[0], c.bandEdgesHz[1], c.bandEdgesHz[2] }, c.hopMs, c.blockHops };
    EXPECT_EQ (planBandMeterFootprint (8000.0, 1, 480000, crestSettings).hopFrames, 800u);
}

TEST (AnalyserSections, StereoBurstsKeysBindWideAndPlanTogether)
{
    // An empty list means that the edited section binds and plans. Every other value keeps its
    // built-in setting, against which the edit has to be read: exitDb 7 fails because enterDb is
    // 6. Equal levels are allowed, so the case with both at 0 is refused for the enter level
    // itself. The baseline is limited in hops, not in time: 655360 ms at 10 ms are 65536 hops and
    // fit, one hop more does not. For a hop of 1001 ms the baseline is raised to 2002, so that the
    // hop length is the only fault.
    expectTuningCases (
        {
            { "exit above enter", { bursts ("exitDb", "7") }, { "AnalyzerRefuses stereoBursts" } },
            { "exit at enter", { bursts ("exitDb", "6") }, {} },
            { "negative exit", { bursts ("exitDb", "-1") }, { "AnalyzerRefuses stereoBursts" } },
            { "negative capacity", { bursts ("eventCapacity", "-1") }, { "AnalyzerRefuses stereoBursts" } },
            { "largest capacity", { bursts ("eventCapacity", "16777216") }, {} },
            { "capacity past the planner", { bursts ("eventCapacity", "16777217") }, { "AnalyzerRefuses stereoBursts" } },
            { "hop off any step", { bursts ("hopMs", "10.5") }, {} },
            { "enter below exit", { bursts ("enterDb", "1.5") }, { "AnalyzerRefuses stereoBursts" } },
            { "decimal levels", { bursts ("enterDb", "1.5"), bursts ("exitDb", "1") }, {} },
            { "no enter level", { bursts ("enterDb", "0"), bursts ("exitDb", "0") }, { "AnalyzerRefuses stereoBursts" } },
            // 0.49 x 44100 = 21609 Hz; 8000 Hz, whose Nyquist lies far lower, is not tried.
            { "band above 44100 Hz", { bursts ("bandHighHz", "22000") }, { "AnalyzerRefuses stereoBursts" } },
            { "band just fits 44100 Hz", { bursts ("bandHighHz", "21609") }, {} },
            { "band fits 44100 Hz", { bursts ("bandHighHz", "21000") }, {} },
            { "empty band", { bursts ("bandLowHz", "9000") }, { "AnalyzerRefuses stereoBursts" } },
            // The detectors hold their edges as 32-bit floats, where these two are one value.
            { "band empty as floats", { bursts ("bandLowHz", "8999.9999") }, { "AnalyzerRefuses stereoBursts" } },
            { "band below 1 Hz", { bursts ("bandLowHz", "0.5") }, { "AnalyzerRefuses stereoBursts" } },
            { "hop below 1 ms", { bursts ("hopMs", "0.5") }, { "AnalyzerRefuses stereoBursts" } },
            { "hop of a second", { bursts ("hopMs", "1000"), bursts ("baselineMs", "2000") }, {} },
            { "hop above a second", { bursts ("hopMs", "1001"), bursts ("baselineMs", "2002") }, { "AnalyzerRefuses stereoBursts" } },
            { "baseline below a hop", { bursts ("baselineMs", "9") }, { "AnalyzerRefuses stereoBursts" } },
            { "baseline of 65536 hops", { bursts ("baselineMs", "655360") }, {} },
            { "baseline of 65537 hops", { bursts ("baselineMs", "655370") }, { "AnalyzerRefuses stereoBursts" } },
            // A key outside its own bounds is reported once; the planner is not asked.
            { "band beyond the bounds", { bursts ("bandHighHz", "1000000001") }, { "OutOfRange stereoBursts.bandHighHz" } },
            { "bad key and a bad plan", { bursts ("bandLowHz", "-1000000001"), bursts ("exitDb", "7") },
              { "OutOfRange stereoBursts.bandLowHz" } },
            { "capacity past 32 bits", { bursts ("eventCapacity", "2147483648") }, { "OutOfRange stereoBursts.eventCapacity" } },
            { "capacity as a decimal", { bursts ("eventCapacity", "16384.0") }, { "WrongType stereoBursts.eventCapacity" } },
            { "level as text", { bursts ("enterDb", "\"6\"") }, { "WrongType stereoBursts.enterDb" } },
            { "no exit level", { dropped ("stereoBursts", "exitDb") }, { "Missing stereoBursts.exitDb" } },
        },
        analysers);
}

// A hop off its step does not keep the planner from being asked, unlike a wrong type or a value
// out of bounds. So 105 ms gives one problem, and 5 ms gives two because it is also too short for
// the planner.
TEST (AnalyserSections, CrestEdgesStepAndPlan)
{
    // Setting blockHops to 65 alongside another fault shows whether the planner was asked, because
    // the planner refuses 65. Where AnalyzerRefuses is expected too, the other fault did not stop
    // the check; with floorDb missing just that problem appears, so the planner was not reached.
    // In the array of texts all three elements are wrong, but only the first is reported.
    expectTuningCases (
        {
            // A count other than three is refused in the section, and the planner is not asked.
            { "four edges", { crest ("bandEdgesHz", "[120, 2000, 6000, 8000]") }, { "NotOneOf crest.bandEdgesHz" } },
            { "four falling edges", { crest ("bandEdgesHz", "[6000, 2000, 120, 1]") }, { "NotOneOf crest.bandEdgesHz" } },
            { "no edges", { crest ("bandEdgesHz", "[]") }, { "NotOneOf crest.bandEdgesHz" } },
            { "edges as text", { crest ("bandEdgesHz", "[\"120\", \"2000\", \"6000\"]") }, { "WrongType crest.bandEdgesHz[0]" } },
            { "edge beyond the bounds", { crest ("bandEdgesHz", "[120, 2000, 1000000001]") }, { "OutOfRange crest.bandEdgesHz[2]" } },
            { "falling edges", { crest ("bandEdgesHz", "[2000, 120, 6000]") }, { "AnalyzerRefuses crest" } },
            { "repeated edge", { crest ("bandEdgesHz", "[120, 120, 6000]") }, { "AnalyzerRefuses crest" } },
            { "edge at 0", { crest ("bandEdgesHz", "[0, 2000, 6000]") }, { "AnalyzerRefuses crest" } },
            // The crossovers run at four times the rate: 0.49 x 4 x 8000 = 15680 Hz.
            { "top edge at the limit", { crest ("bandEdgesHz", "[120, 2000, 15680]") }, {} },
            { "top edge past the limit", { crest ("bandEdgesHz", "[120, 2000, 15681]") }, { "AnalyzerRefuses crest" } },
            // Off the 10 ms step but within the planner's hop range, so only the step is refused.
            { "hop of 105 ms", { crest ("hopMs", "105") }, { "NotOnStep crest.hopMs" } },
            { "hop of 5 ms", { crest ("hopMs", "5") }, { "NotOnStep crest.hopMs", "AnalyzerRefuses crest" } },
            { "hop as a decimal", { crest ("hopMs", "100.0") }, {} },
            { "hop a little off", { crest ("hopMs", "100.0000001") }, { "NotOnStep crest.hopMs" } },
            { "shortest hop", { crest ("hopMs", "10") }, {} },
            { "longest hop", { crest ("hopMs", "10000") }, {} },
            { "hop past the planner", { crest ("hopMs", "10010") }, { "AnalyzerRefuses crest" } },
            { "negative hop on the step", { crest ("hopMs", "-10") }, { "AnalyzerRefuses crest" } },
            { "hop beyond the bounds", { crest ("hopMs", "1000000010") }, { "OutOfRange crest.hopMs" } },
            { "64 hops a block", { crest ("blockHops", "64") }, {} },
            { "65 hops a block", { crest ("blockHops", "65") }, { "AnalyzerRefuses crest" } },
            { "no hops a block", { crest ("blockHops", "0") }, { "AnalyzerRefuses crest" } },
            // The two last floors are not planned with: their faults do not stop the check.
            { "floor past 200 dB", { crest ("belowMeanSquareDb", "250"), crest ("blockHops", "65") },
              { "OutOfRange crest.belowMeanSquareDb", "AnalyzerRefuses crest" } },
            { "no mean-square floor", { dropped ("crest", "belowMeanSquareDb"), crest ("blockHops", "65") },
              { "Missing crest.belowMeanSquareDb", "AnalyzerRefuses crest" } },
            { "programme floor above 0", { crest ("noProgrammeDb", "1") }, { "OutOfRange crest.noProgrammeDb" } },
            { "programme floor past -1000", { crest ("noProgrammeDb", "-1001") }, { "OutOfRange crest.noProgrammeDb" } },
            // The planned keys all have to bind, the floors among them.
            { "no floor", { dropped ("crest", "floorDb"), crest ("blockHops", "65") }, { "Missing crest.floorDb" } },
            { "share floor as text", { crest ("bandShareFloorDb", "\"-40\""), crest ("blockHops", "65") },
              { "WrongType crest.bandShareFloorDb" } },
            { "hops a block as a decimal", { crest ("blockHops", "4.0") }, { "WrongType crest.blockHops" } },
        },
        analysers);
}

TEST (AnalyserSections, RefusalsStandAtTheirValuesAndKeepThem)
{
    const std::string text = tuningWith ({ crest ("hopMs", "5"), bursts ("exitDb", "7") });
    const Loaded loaded = bindTuningText (text);
    // The same text is read a second time into a tree, so the expected places come from the
    // document itself. Fixed line numbers would break with any change to the built-in text.
    const Tree tree = readTree (text, tuningDocumentId);
    std::vector<Problem> mine;
    // Keeps problems of the tuning document that lie under either section, whatever else the load
    // reported.
    for (const Problem& p : problemsOf (loaded.problems, static_cast<std::uint8_t> (DocumentNumber::tuning)))
        if (isUnderKey (p.path, "stereoBursts") || isUnderKey (p.path, "crest"))
            mine.push_back (p);

    // A planner's refusal stands at its section's table, a step refusal at the value.
    const Position burstsTable = valueAt (tree, { "stereoBursts" })->position;
    const Position crestTable = valueAt (tree, { "crest" })->position;
    const Position hop = valueAt (tree, { "crest", "hopMs" })->position;
    expectProblems (mine,
                    { { "AnalyzerRefuses", "stereoBursts", burstsTable.line, burstsTable.column },
                      { "NotOnStep", "crest.hopMs", hop.line, hop.column },
                      { "AnalyzerRefuses", "crest", crestTable.line, crestTable.column } },
                    "refusals");
    // Both sides of the comparison use tree positions, so this makes sure that they are real
    // places and not two zeros.
    EXPECT_GT (burstsTable.line, 0);

    // Values that bound are kept although the planner refuses them, and so is a hop off its step.
    EXPECT_EQ (loaded.tuning.stereoBursts.exitDb, 7.0);
    EXPECT_EQ (loaded.tuning.crest.hopMs, 5.0);
}

// A key that fails leaves its field at the value it had before binding: an empty list or 0.0,
// neither the refused value nor the built-in one. The array of four edges is not taken over in
// part. Other keys of the same sections, hopMs and bandHighHz here, are still bound.
TEST (AnalyserSections, FailedKeysKeepTheirFields)
{
    const Loaded loaded = bindTuningText (tuningWith ({ crest ("bandEdgesHz", "[120, 2000, 6000, 8000]"), crest ("noProgrammeDb", "1"),
                                                        bursts ("bandLowHz", "\"low\"") }));
    EXPECT_TRUE (loaded.tuning.crest.bandEdgesHz.empty());
    EXPECT_EQ (loaded.tuning.crest.noProgrammeDb, 0.0);
    EXPECT_EQ (loaded.tuning.crest.hopMs, 100.0);
    EXPECT_EQ (loaded.tuning.stereoBursts.bandLowHz, 0.0);
    EXPECT_EQ (loaded.tuning.stereoBursts.bandHighHz, 9000.0);
}

TEST (AnalyserSections, AbsentSectionIsOneProblemAndNotPlanned)
{
    // With its header renamed, the crest table is absent and its keys sit under another root key.
    const std::string text = edited (tuningWith(), "\n[crest]\n", "\n[crestRenamed]\n");
    // The line feeds around the header in the search text above tie the match to a line that holds
    // nothing else.
    const Loaded loaded = bindTuningText (text);
    // A missing table is reported once and not again for every key it should hold, and no planner
    // refusal follows. In the same way the renamed table is one unknown key, without a problem for
    // each key inside it.
    EXPECT_EQ (tuningProblemsUnder (loaded, analysers), (std::vector<std::string> { "Missing crest" }));
    EXPECT_EQ (tuningProblemsUnder (loaded, { "crestRenamed" }), (std::vector<std::string> { "UnknownKey crestRenamed" }));
}

TEST (AnalyserSections, PlanFitsRefuseWhatThePlannersRefuse)
{
    // Calls the plan checks directly on hand-filled structs, without any binding before them. The
    // built-in values are shown to fit first, so that the later refusal can come only from the
    // field that was changed.
    StereoBurstsTuning bursts { 5000.0, 9000.0, 10.0, 2000.0, 6.0, 3.0, 16384 };
    EXPECT_TRUE (stereoBurstsPlanFits (bursts));
    bursts.eventCapacity = -1;
    EXPECT_FALSE (stereoBurstsPlanFits (bursts));

    // The braces fill the fields in the order of their declaration, so moving a field there would
    // silently give these numbers another meaning.
    CrestTuning crest { { 120.0, 2000.0, 6000.0 }, 100.0, 4, -40.0, -70.0, 42.0, -200.0 };
    EXPECT_TRUE (crestPlanFits (crest));
    // Only three edges can be planned, whatever called the check.
    crest.bandEdgesHz = { 120.0, 2000.0 };
    // Binding refuses any count but three before it asks the planner, but a direct caller has no
    // such filter. With two edges there is no third to hand on, so the count has to be tested
    // before the edges are used.
    EXPECT_FALSE (crestPlanFits (crest));
    crest.bandEdgesHz = { 120.0, 2000.0, 6000.0, 8000.0 };
    EXPECT_FALSE (crestPlanFits (crest));
}
