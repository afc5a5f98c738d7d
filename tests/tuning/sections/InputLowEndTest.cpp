/*
 * Checks how the input and lowEnd sections bind, and how the low-note analyser's settings are
 * derived and accepted. Most tests pass a table of edits and expected problem lines. The number
 * after @ is the line of the tuning text, so a line added there above these keys shifts the
 * expectations. Refused/ marks a test on values that were already read, such as their order or
 * whether they plan, and those values stay bound; a key that fails its own type or range leaves
 * its field at zero.
 */
#include "TuningProblemLines.h"

#include "core/tuning/FootprintPlanners.h"
#include "core/tuning/sections/InputTuning.h"
#include "core/tuning/sections/LowEndTuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::testing;

namespace
{
TuningEdit input (std::string_view key, std::string value) { return { { "input", key }, std::move (value) }; }
// Edits one key inside the nested quiet table; input with the key quiet replaces that whole table
// instead.
TuningEdit quiet (std::string_view key, std::string value) { return { { "input", "quiet", key }, std::move (value) }; }
TuningEdit lowEnd (std::string_view key, std::string value) { return { { "lowEnd", key }, std::move (value) }; }
TuningEdit run (std::string_view key, std::string value) { return { { "lowEnd", "run", key }, std::move (value) }; }

// Only problems under these two sections are compared, so an edit's effect on another section
// would go unseen here.
const std::vector<std::string_view> sections { "input", "lowEnd" };

void expectInputLowEndCases (const std::vector<LineCase>& cases)
{
    expectLineCases (cases, sections);
}

// The built-in run of the low-note analyser, as the document writes it.
LowEndRunTuning builtinRun()
{
    // Serves both as the expected value and as the starting point of the planner tests, so it has
    // to change together with the document's lowEnd.run.
    return { .crossoverHz = 120.0, .lowNoteHz = 10.0, .highNoteHz = 500.0, .noteTopHz = 300.0, .fftOrder = 17,
             .fftOrderUpToHz = 48000.0, .dutyThresholdDb = 20.0, .skipBlocks = 0 };
}
} // namespace

TEST (InputLowEnd, BuiltinSectionsBindAndAreKept)
{
    const Loaded loaded = load();
    EXPECT_TRUE (problemLinesUnder (loaded, sections).empty()) << ::testing::PrintToString (problemLinesUnder (loaded, sections));

    const InputTuning& i = loaded.tuning.input;
    EXPECT_EQ (i.referenceLufs, -18.0);
    EXPECT_EQ (i.quiet.warningLufs, -40.0);
    EXPECT_EQ (i.quiet.gainOnlyLufs, -55.0);
    EXPECT_EQ (i.shortSeconds, 10.0);

    const LowEndTuning& l = loaded.tuning.lowEnd;
    EXPECT_EQ (l.occupiedFromDuty, 0.1);
    EXPECT_EQ (l.occupiedMarginWhenOnDb, 2.0);
    EXPECT_EQ (l.noteRangeShareAtLeastDb, -140.0);
    EXPECT_EQ (l.lowestNoteFromHz, 30.0);
    EXPECT_EQ (l.infraLowCrossoverHz, 30.0);
    const LowEndRunTuning& r = l.run;
    const LowEndRunTuning b = builtinRun();
    EXPECT_EQ (r.crossoverHz, b.crossoverHz);
    EXPECT_EQ (r.lowNoteHz, b.lowNoteHz);
    EXPECT_EQ (r.highNoteHz, b.highNoteHz);
    EXPECT_EQ (r.noteTopHz, b.noteTopHz);
    EXPECT_EQ (r.fftOrder, b.fftOrder);
    EXPECT_EQ (r.fftOrderUpToHz, b.fftOrderUpToHz);
    EXPECT_EQ (r.dutyThresholdDb, b.dutyThresholdDb);
    EXPECT_EQ (r.skipBlocks, b.skipBlocks);

    // The run has to plan twice, with its own crossover of 120 Hz and with the infra-low one of 30
    // Hz, and the built-in values must pass both.
    EXPECT_TRUE (lowNoteAnalyserAccepts (r, r.crossoverHz, l.lowestNoteFromHz));
    EXPECT_TRUE (lowNoteAnalyserAccepts (r, l.infraLowCrossoverHz, l.lowestNoteFromHz));
}

TEST (InputLowEnd, AnalyserSettingsFollowTheRate)
{
    const LowEndRunTuning r = builtinRun();
    // The order holds up to fftOrderUpToHz and grows by an octave for each doubling above it.
    EXPECT_EQ (lowNoteSettings (r, 120.0, 30.0, 8000.0).fftOrder, 17);
    EXPECT_EQ (lowNoteSettings (r, 120.0, 30.0, 44100.0).fftOrder, 17);
    EXPECT_EQ (lowNoteSettings (r, 120.0, 30.0, 48000.0).fftOrder, 17);
    // 96000 is one doubling above 48000, so 17 becomes 18. One hertz more starts a second octave,
    // and a started octave counts whole.
    EXPECT_EQ (lowNoteSettings (r, 120.0, 30.0, 96000.0).fftOrder, 18);
    EXPECT_EQ (lowNoteSettings (r, 120.0, 30.0, 96001.0).fftOrder, 19);

    // With order 0 at 1 Hz the result is just the number of octaves up to the rate, rounded up,
    // which shows the growth rule on its own.
    LowEndRunTuning fromOneHz = r;
    fromOneHz.fftOrder = 0;
    fromOneHz.fftOrderUpToHz = 1.0;
    EXPECT_EQ (lowNoteSettings (fromOneHz, 120.0, 30.0, 8000.0).fftOrder, 13);   // 2^13 = 8192
    EXPECT_EQ (lowNoteSettings (fromOneHz, 120.0, 30.0, 96000.0).fftOrder, 17);  // 2^17 = 131072
    EXPECT_EQ (lowNoteSettings (fromOneHz, 120.0, 30.0, 1.0e300).fftOrder, 32);  // never more than 32 octaves

    // Crossover and lowest note come from the arguments, not from the run, whose crossover is 120;
    // the note band, duty threshold and skipped blocks are copied from the run.
    const LowEndSettings s = lowNoteSettings (r, 30.0, 25.0, 44100.0);
    EXPECT_EQ (s.crossoverHz, 30.0);
    EXPECT_EQ (s.lowestNoteFromHz, 25.0);
    EXPECT_EQ (s.lowNoteHz, 10.0);
    EXPECT_EQ (s.highNoteHz, 500.0);
    EXPECT_EQ (s.noteTopHz, 300.0);
    // The reference, hop and block limit are no part of the run; lowNoteSettings supplies them.
    // With 440 Hz as note 69, 10 Hz lies near 3.5 and 500 Hz near 71.2, so the band holds 71 - 4 +
    // 1 = 68 notes.
    EXPECT_EQ (s.referenceHz, 440.0);
    EXPECT_EQ (s.spectrumHop, 0);
    EXPECT_EQ (s.dutyThresholdDb, 20.0);
    EXPECT_EQ (s.skipBlocks, 0);
    EXPECT_EQ (s.blockLimit, 65536);
    // The built-in note band of 10 to 500 Hz holds notes 4 to 71.
    EXPECT_EQ (planNoteFootprint (44100.0, 2, s).noteCount, 68u);

    // An order no binder bounded neither overflows nor plans.
    LowEndRunTuning huge = r;
    // The largest 32-bit signed integer: adding the octave for 96000 Hz would overflow, so the
    // order stays at this value and the analyser then refuses it.
    huge.fftOrder = 2147483647;
    EXPECT_EQ (lowNoteSettings (huge, 120.0, 30.0, 96000.0).fftOrder, 2147483647);
    EXPECT_FALSE (lowNoteAnalyserAccepts (huge, 120.0, 30.0));
}

TEST (InputLowEnd, AnalyserAcceptsACrossoverFromOneHertzToTheLowestRate)
{
    // The plan must hold at the lowest rate too, so 8000 Hz sets the upper end. Both ends are
    // inclusive.
    const LowEndRunTuning r = builtinRun();
    EXPECT_TRUE (lowNoteAnalyserAccepts (r, 1.0, 30.0));
    EXPECT_FALSE (lowNoteAnalyserAccepts (r, 0.999, 30.0));
    EXPECT_TRUE (lowNoteAnalyserAccepts (r, 3920.0, 30.0)); // 0.49 x 8000 Hz
    EXPECT_FALSE (lowNoteAnalyserAccepts (r, 3921.0, 30.0));
    // 4000 Hz would plan at 44100 Hz and above; the lowest rate refuses it.
    EXPECT_TRUE (planNoteFootprint (44100.0, 2, lowNoteSettings (r, 4000.0, 30.0, 44100.0)).ok);
    EXPECT_FALSE (planNoteFootprint (8000.0, 2, lowNoteSettings (r, 4000.0, 30.0, 8000.0)).ok);
}

TEST (InputLowEnd, InputLimits)
{
    // The warning must lie strictly above gainOnlyLufs: -55 against -55 is refused and -54.9
    // passes. The reference range takes in both its ends, -40 and -6. quiet is an inline table, so
    // a problem inside it, even a missing key, carries @35, while a key missing from input itself
    // points to @33.
    expectInputLowEndCases ({
        { "warning at gain only", { quiet ("warningLufs", "-55") }, { "Refused/OutOfOrder input.quiet.warningLufs @35" } },
        // Refused at the warning key, where the ramp starts, also when the later key moved.
        { "gain only above warning", { quiet ("gainOnlyLufs", "-30") }, { "Refused/OutOfOrder input.quiet.warningLufs @35" } },
        { "warning just above", { quiet ("warningLufs", "-54.9") }, {} },
        { "reference -5", { input ("referenceLufs", "-5") }, { "OutOfRange input.referenceLufs @34" } },
        { "reference -6", { input ("referenceLufs", "-6") }, {} },
        { "reference -40", { input ("referenceLufs", "-40") }, {} },
        { "reference -40.5", { input ("referenceLufs", "-40.5") }, { "OutOfRange input.referenceLufs @34" } },
        { "short above ten minutes", { input ("shortSeconds", "600.5") }, { "OutOfRange input.shortSeconds @36" } },
        { "short a string", { input ("shortSeconds", "\"10\"") }, { "WrongType input.shortSeconds @36" } },
        // With one of the pair unread there is no order test.
        { "gain only out of range", { quiet ("gainOnlyLufs", "-121") }, { "OutOfRange input.quiet.gainOnlyLufs @35" } },
        { "quiet a number", { input ("quiet", "-40") }, { "WrongType input.quiet @35" } },
        { "quiet missing a key", { input ("quiet", "{ warningLufs = -40 }") }, { "Missing input.quiet.gainOnlyLufs @35" } },
        { "quiet with an extra key", { input ("quiet", "{ warningLufs = -40, gainOnlyLufs = -55, loudLufs = -9 }") },
          { "UnknownKey input.quiet.loudLufs @35" } },
        { "reference dropped", { { { "input", "referenceLufs" }, std::nullopt } }, { "Missing input.referenceLufs @33" } },
    });
}

TEST (InputLowEnd, InfraLowCrossoverLiesBelowTheRunAndPlans)
{
    // Order is tested first, and a failure there skips the planner, so a value gets one line. In
    // the last case 4000 is below the run's 5000, so the order holds and the planner refuses both.
    // 0 lies within the key's own range and is left to the planner, while -1 already fails the
    // range.
    expectInputLowEndCases ({
        { "infra-low at the crossover", { lowEnd ("infraLowCrossoverHz", "120") }, { "Refused/OutOfOrder lowEnd.infraLowCrossoverHz @374" } },
        // Above the crossover it is refused for its order only, though 4000 Hz would not plan either.
        { "infra-low far above", { lowEnd ("infraLowCrossoverHz", "4000") }, { "Refused/OutOfOrder lowEnd.infraLowCrossoverHz @374" } },
        { "infra-low just below", { lowEnd ("infraLowCrossoverHz", "119.99") }, {} },
        { "infra-low at 0", { lowEnd ("infraLowCrossoverHz", "0") }, { "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        { "infra-low below 1 Hz", { lowEnd ("infraLowCrossoverHz", "0.5") }, { "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        { "infra-low at 1 Hz", { lowEnd ("infraLowCrossoverHz", "1") }, {} },
        { "infra-low out of range", { lowEnd ("infraLowCrossoverHz", "-1") }, { "OutOfRange lowEnd.infraLowCrossoverHz @374" } },
        // Once the run is refused the infra-low crossover is still held against it.
        { "both crossovers too high", { run ("crossoverHz", "5000"), lowEnd ("infraLowCrossoverHz", "4000") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
    });
}

TEST (InputLowEnd, RunMustPlanAtEveryProbeRate)
{
    // A run crossover of 4000 brings one line, as the infra-low plan uses 30 Hz in its place. With
    // both crossovers 0 the second is not below the first, so it fails by order. The band 440 to
    // 460 Hz holds note 69 alone, since 460 is about 69.8. Order 22 passes once fftOrderUpToHz is
    // 96000, as no probe rate then adds an octave.
    expectInputLowEndCases ({
        // One problem, however many rates refuse.
        { "crossover above 0.49 x 8000 Hz", { run ("crossoverHz", "4000") }, { "Refused/AnalyzerRefuses lowEnd.run @395" } },
        { "crossover at 0.49 x 8000 Hz", { run ("crossoverHz", "3920") }, {} },
        { "crossover 0", { run ("crossoverHz", "0"), lowEnd ("infraLowCrossoverHz", "0") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/OutOfOrder lowEnd.infraLowCrossoverHz @374" } },
        // Keys whose own bounds are wide are refused by the planner, at the run and, planned
        // again with the infra-low crossover, there too.
        { "duty threshold above 200 dB", { run ("dutyThresholdDb", "201") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        { "negative skipped blocks", { run ("skipBlocks", "-1") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        { "skipped blocks at the planner's limit", { run ("skipBlocks", "16777216") }, {} },
        { "single-note band", { run ("lowNoteHz", "440"), run ("highNoteHz", "460") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        // 2^22 is the planner's largest window; at 96000 Hz order 22 becomes 23.
        { "order 22 grows past the planner", { run ("fftOrder", "22") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        { "order 22 held to 96000 Hz", { run ("fftOrder", "22"), run ("fftOrderUpToHz", "96000") }, {} },
        { "order 3", { run ("fftOrder", "3"), run ("fftOrderUpToHz", "96000") },
          { "Refused/AnalyzerRefuses lowEnd.run @395", "Refused/AnalyzerRefuses lowEnd.infraLowCrossoverHz @374" } },
        // A lowest trusted note that failed to bind is planned as 0, which the planner takes.
        { "lowest note out of range", { lowEnd ("lowestNoteFromHz", "201") }, { "OutOfRange lowEnd.lowestNoteFromHz @373" } },
    });
}

TEST (InputLowEnd, OnlyAWholeRunIsPlanned)
{
    // 2147483648 is 2^31, one above the largest 32-bit signed integer, and is reported as out of
    // range rather than wrapped. The pairs at the end of a case replace text after the edits were
    // made: one searches for infraLowCrossoverHz = 4000, which only the edit writes. The line it
    // inserts pushes the renamed table from @395 to @396.
    expectInputLowEndCases ({
        { "skipped blocks 1.5", { run ("skipBlocks", "1.5") }, { "WrongType lowEnd.run.skipBlocks @403" } },
        // With the run not whole neither planner test nor the infra-low order test runs.
        { "skipped blocks 1.5 beside refusable values",
          { run ("skipBlocks", "1.5"), run ("crossoverHz", "4000"), lowEnd ("infraLowCrossoverHz", "4000") },
          { "WrongType lowEnd.run.skipBlocks @403" } },
        { "order 31", { run ("fftOrder", "31") }, { "OutOfRange lowEnd.run.fftOrder @400" } },
        { "order written 17.0", { run ("fftOrder", "17.0") }, { "WrongType lowEnd.run.fftOrder @400" } },
        { "order up to 0 Hz", { run ("fftOrderUpToHz", "0") }, { "OutOfRange lowEnd.run.fftOrderUpToHz @401" } },
        // Every key of the run is read, also after one failed.
        { "two bad keys", { run ("crossoverHz", "-1"), run ("skipBlocks", "2147483648") },
          { "OutOfRange lowEnd.run.crossoverHz @396", "OutOfRange lowEnd.run.skipBlocks @403" } },
        { "run dropped key", { { { "lowEnd", "run", "noteTopHz" }, std::nullopt }, lowEnd ("infraLowCrossoverHz", "4000") },
          { "Missing lowEnd.run.noteTopHz @395" } },
        // An unknown key beside the eight does not spoil the run: it is still planned.
        { "run with an extra key", { run ("crossoverHz", "4000") }, { "UnknownKey lowEnd.run.hopFrames @404", "Refused/AnalyzerRefuses lowEnd.run @395" },
          { { "skipBlocks = 0\n", "skipBlocks = 0\nhopFrames = 0\n" } } },
        { "run renamed", { lowEnd ("infraLowCrossoverHz", "4000") }, { "Missing lowEnd.run @369", "UnknownKey lowEnd.runs @395" },
          { { "[lowEnd.run]", "[lowEnd.runs]" } } },
        { "run a number", { lowEnd ("infraLowCrossoverHz", "4000") }, { "WrongType lowEnd.run @375", "UnknownKey lowEnd.runs @396" },
          { { "infraLowCrossoverHz = 4000\n", "infraLowCrossoverHz = 4000\nrun = 120\n" }, { "[lowEnd.run]", "[lowEnd.runs]" } } },
    });
}

TEST (InputLowEnd, RefusedValuesStayAndUnreadOnesStayZero)
{
    // All three values are readable and fail only in later tests: -55 is not above gainOnlyLufs,
    // 4000 Hz does not plan at 8000 Hz, and 0 Hz is below the analyser's 1 Hz.
    const Loaded refused = bindTuningText (tuningWith ({ quiet ("warningLufs", "-55"), run ("crossoverHz", "4000"), lowEnd ("infraLowCrossoverHz", "0") }));
    EXPECT_EQ (refused.tuning.input.quiet.warningLufs, -55.0);
    EXPECT_EQ (refused.tuning.lowEnd.run.crossoverHz, 4000.0);
    EXPECT_EQ (refused.tuning.lowEnd.infraLowCrossoverHz, 0.0);

    // Here the values themselves fail: two are out of range and 1.5 is no integer. Nothing is
    // clamped or rounded into place.
    const Loaded unread = bindTuningText (tuningWith ({ input ("referenceLufs", "-5"), run ("skipBlocks", "1.5"), lowEnd ("lowestNoteFromHz", "201") }));
    EXPECT_EQ (unread.tuning.input.referenceLufs, 0.0);
    EXPECT_EQ (unread.tuning.lowEnd.run.skipBlocks, 0);
    // One bad key keeps the run from being planned, but its other keys are still bound.
    EXPECT_EQ (unread.tuning.lowEnd.run.fftOrder, 17);
    EXPECT_EQ (unread.tuning.lowEnd.lowestNoteFromHz, 0.0);
}
