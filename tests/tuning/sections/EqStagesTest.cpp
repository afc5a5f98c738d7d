/*
 * Binds edited copies of the built-in tuning text and checks the saturation, equaliser, stage,
 * dither, delivery and de-esser tables. Each test replaces or drops keys, binds the result and
 * compares the reported problems, written as kind and path, with an expected list. Tests that also
 * look at the bound values call bindText themselves; the others hand rows of name, edits and
 * expected problems to expectCases. A row with one edit and several problems shows which later
 * checks lean on the edited value.
 */
#include "TuningSectionsSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningtest;

namespace
{
// The value is source text of the document, so a string must bring its own quotes: "\"Tape\"" is
// read as text, while "7" is read as a number and gives WrongType for a shape.
Edit set (std::string table, std::string key, std::string value) { return { std::move (table), std::move (key), std::move (value) }; }
// Without a key the edit removes the whole table, so dropping tilt is expected to give one Missing
// tilt and not a problem for each of its keys. The empty optional is what tells a removal from a
// new value.
Edit drop (std::string table, std::string key = {}) { return { std::move (table), std::move (key), std::nullopt }; }

using Pair = std::array<double, 2>;
} // namespace

// Numbers are compared without a tolerance, which holds only while binding stores the parsed value
// unchanged. A conversion or rounding step added on the way would fail here.
TEST (EqStages, BuiltinValuesBindAndAreKept)
{
    const Bound bound = bindText (builtinText());
    // A text that was not read ends the test, since the values below would say nothing about it. A
    // reported problem only marks the test as failed and lets the comparisons run on, so both are
    // seen in one run.
    ASSERT_TRUE (bound.read);
    EXPECT_TRUE (bound.problems.empty()) << testing::PrintToString (describe (bound.problems));
    const TuningSections& t = bound.tuning;

    // A refused shape leaves tanh in the field, so finding tape shows that the text was really
    // bound.
    EXPECT_EQ (t.saturation.shape, SaturationShape::tape);
    // The parentheses around the Pair are needed: the preprocessor does not see braces as
    // grouping, and the comma inside them would give EXPECT_EQ a third argument.
    EXPECT_EQ (t.saturation.driveDomain, (Pair { 0.0, 12.0 }));
    EXPECT_EQ (t.saturation.whenTicked, 6.0);
    EXPECT_EQ (t.saturation.driveComfort.high, 1.5);
    EXPECT_EQ (t.saturation.driveComfort.warningHigh, 8.0);
    EXPECT_EQ (t.saturation.bias, 0.2);
    EXPECT_EQ (t.saturation.mix, 1.0);
    EXPECT_EQ (t.saturation.mixStep, 0.05);
    EXPECT_EQ (t.saturation.dcBlockHz, 10.0);
    EXPECT_EQ (t.saturation.cut.loudShare, 0.05);

    // The knobs and the de-esser hold bands 1 to 8, after the high-pass's band 0.
    const EqKnobTuning* knobs[] { &t.tilt, &t.low, &t.bands.body, &t.bands.mud, &t.bands.forward, &t.bands.brightness, &t.bands.air };
    // The array stands in band order, so the knob at index i must hold band i + 1: tilt at 0 has
    // band 1, air at 6 has band 7. The count of 7 is written by hand and must change together with
    // the array.
    for (std::int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (knobs[i]->band, i + 1);
        EXPECT_EQ (knobs[i]->step, 0.0);
    }
    EXPECT_EQ (t.deEsser.band, 8);
    EXPECT_EQ (t.tilt.domain, (Pair { -6.0, 6.0 }));
    EXPECT_EQ (t.low.normal, (Pair { -1.5, 1.5 }));
    // Mud's three ranges all end at 0 and nest: normal from -1.5 lies in hard from -3, which lies
    // in the domain from -6. KnobRulesAndBandClaims checks that nesting.
    EXPECT_EQ (t.bands.mud.domain, (Pair { -6.0, 0.0 }));
    EXPECT_EQ (t.bands.mud.normal, (Pair { -1.5, 0.0 }));
    EXPECT_EQ (t.bands.mud.hard, (Pair { -3.0, 0.0 }));
    EXPECT_EQ (t.bands.air.hard, (Pair { -3.0, 3.0 }));

    // These three are read from the nested table eq.curve, though the struct holds them directly
    // in eq. Problems use the document's path, such as eq.curve.warnDb.
    EXPECT_EQ (t.eq.warnDb, 2.0);
    EXPECT_EQ (t.eq.scaleDb, 3.0);
    EXPECT_EQ (t.eq.fieldDb, 4.0);
    EXPECT_EQ (t.chain.internalBlock, 256);
    EXPECT_EQ (t.chain.oversampleFactor, 4);
    EXPECT_EQ (t.chain.tapsPerPhase, 64);
    EXPECT_TRUE (t.stages.eq);
    EXPECT_FALSE (t.stages.monoBass);
    EXPECT_TRUE (t.stages.compressor);
    EXPECT_FALSE (t.stages.clipper);
    // This is the one value the limiter may have: false is answered with Fixed in
    // StagesDitherAndDelivery, where switching eq off is accepted.
    EXPECT_TRUE (t.stages.limiter);
    EXPECT_TRUE (t.stages.dither);

    EXPECT_EQ (t.dither.onUpToBits, 16);
    EXPECT_EQ (t.dither.shaping, DitherShaping::weighted);
    // The top bit of this seed is set, so it would not fit a signed 64-bit integer. The document
    // carries seeds as quoted hex text, and a plain number is refused.
    EXPECT_EQ (t.dither.seed, 0x853c49e6748fea9bu);
    EXPECT_TRUE (t.dither.autoBlank);
    EXPECT_EQ (t.dither.autoBlankSamples, 4096);
    EXPECT_EQ (t.masteredDelivery.loudAboveLufs, -14.0);
    EXPECT_EQ (t.masteredDelivery.loudCeilingDbTp, -2.0);
    EXPECT_EQ (t.masteredDelivery.regularCeilingDbTp, -1.0);

    EXPECT_FALSE (t.deEsser.offered);
    EXPECT_EQ (t.deEsser.manualDepthDb, -6.0);
    EXPECT_EQ (t.deEsser.q, 1.5);
    EXPECT_EQ (t.deEsser.minDeltaLufs, -0.25);
    EXPECT_EQ (t.deEsser.centreStepHz, 100.0);
    EXPECT_EQ (t.deEsser.centreHz, (Pair { 3000.0, 12000.0 }));
    EXPECT_EQ (t.deEsser.widthOct, (Pair { 0.5, 2.0 }));
    // The manual depth is checked against this range, so -6 fits, while DeEsserRules expects -12
    // to be refused.
    EXPECT_EQ (t.deEsser.depthDb, (Pair { -10.0, 0.0 }));
    EXPECT_EQ (t.deEsser.witnessQuantiles, (std::vector<double> { 0.5, 0.9 }));
}

TEST (EqStages, ChoicesKeepTheirCodes)
{
    const Bound bound = bindText (builtinText ({ set ("saturation", "shape", "\"transformer\""), set ("dither", "shaping", "\"psycho\""),
                                                 set ("dither", "seed", "\"0123456789abcdef\"") }));
    EXPECT_TRUE (bound.problems.empty()) << testing::PrintToString (describe (bound.problems));
    EXPECT_EQ (bound.tuning.saturation.shape, SaturationShape::transformer);
    // The casts pin the integer behind each choice. Reordering the enum would still pass the
    // comparison by name above, but fail here.
    EXPECT_EQ (static_cast<int> (bound.tuning.saturation.shape), 6);
    EXPECT_EQ (static_cast<int> (bound.tuning.dither.shaping), 2);
    // The leading zero counts as one of the 16 digits, and the first digit is the most
    // significant.
    EXPECT_EQ (bound.tuning.dither.seed, 0x0123456789abcdefu);
}

// A refused value is reported and its field is left as it was before binding, not filled from the
// built-in text. Shape and seed show this, as the built-in text has tape and a nonzero seed, yet
// tanh and 0 are found.
TEST (EqStages, RefusedValuesLeaveTheirFields)
{
    const Bound bound = bindText (builtinText ({ set ("saturation", "shape", "\"Tape\""), set ("dither", "shaping", "\"loud\""),
                                                 set ("dither", "seed", "\"853C49e6748fea9b\"") }));
    // The list is compared in order, so the saturation problem must come before those of dither.
    // One capital letter is enough for a refusal, in a choice as in a seed.
    EXPECT_EQ (describe (bound.problems),
               (std::vector<std::string> { "NotOneOf saturation.shape", "NotOneOf dither.shaping", "NotOneOf dither.seed" }));
    EXPECT_EQ (bound.tuning.saturation.shape, SaturationShape::tanh);
    EXPECT_EQ (bound.tuning.dither.shaping, DitherShaping::weighted);
    EXPECT_EQ (bound.tuning.dither.seed, 0u);
}

TEST (EqStages, SaturationRules)
{
    // With the drive domain cut to [0, 6], the built-in warningHigh of 8 no longer fits, so one
    // edit brings problems for keys it never touched. A reversed domain is replaced by a fallback
    // that the built-in values fit, leaving one problem, but a steer of 13 lies above that too.
    // For comfort values out of order the later key is named: low 2 and high 1.5 blame high.
    // Limits differ at their ends: a cut share of 1 passes and 0 does not.
    expectCases ({
        { "shape in capitals", { set ("saturation", "shape", "\"Tape\"") }, { "NotOneOf saturation.shape" } },
        { "shape as a number", { set ("saturation", "shape", "7") }, { "WrongType saturation.shape" } },
        // A narrower drive domain holds every later drive key.
        { "drive domain to 6 dB", { set ("saturation", "driveDomain", "[0, 6]") },
          { "OutOfRange saturation.driveComfort.warningHigh", "OutOfRange saturation.driveRange[1]", "OutOfRange saturation.steerDriveMaxDb" } },
        { "reversed drive domain", { set ("saturation", "driveDomain", "[6, 0]") }, { "OutOfOrder saturation.driveDomain" } },
        { "steer above the fallback", { set ("saturation", "driveDomain", "[6, 0]"), set ("saturation", "steerDriveMaxDb", "13") },
          { "OutOfOrder saturation.driveDomain", "OutOfRange saturation.steerDriveMaxDb" } },
        { "comfort out of order", { set ("saturation", "driveComfort", "{ low = 2, high = 1.5, warningLow = 0, warningHigh = 8 }") },
          { "OutOfOrder saturation.driveComfort.high" } },
        { "mix domain to 0.5", { set ("saturation", "mixDomain", "[0.0, 0.5]") },
          { "OutOfRange saturation.mixRange[1]", "OutOfRange saturation.mix" } },
        { "mix step 0", { set ("saturation", "mixStep", "0") }, { "OutOfRange saturation.mixStep" } },
        { "bias beyond 0.95", { set ("saturation", "bias", "-0.96") }, { "OutOfRange saturation.bias" } },
        { "auto comp above 1", { set ("saturation", "autoComp", "1.01") }, { "OutOfRange saturation.autoComp" } },
        { "no cut share", { set ("saturation", "cut", "{ loudShare = 0 }") }, { "OutOfRange saturation.cut.loudShare" } },
        { "whole cut share", { set ("saturation", "cut", "{ loudShare = 1 }") }, {} },
        { "cut share above 1", { set ("saturation", "cut", "{ loudShare = 1.5 }") }, { "OutOfRange saturation.cut.loudShare" } },
        { "no cut", { drop ("saturation", "cut") }, { "Missing saturation.cut" } },
    });
}

TEST (EqStages, KnobRulesAndBandClaims)
{
    // Bands are claimed in reading order and the later claimant is blamed: air on band 1 collides
    // with tilt, and the de-esser on band 7 with air. Dropping one band names that row, but
    // dropping all five leaves no bands table, hence the single Missing bands. The row with low as
    // a number drops the table first, because the document cannot hold both under one name.
    expectCases ({
        { "mud domain without 0", { set ("bands.mud", "domain", "[0.5, 6.0]") }, { "OutOfRange bands.mud.domain", "OutOfRange bands.mud.hard[0]" } },
        { "tilt domain to 0", { set ("tilt", "domain", "[-6, 0]") }, { "OutOfRange tilt.hard[1]" } },
        { "normal outside hard", { set ("low", "normal", "[-4.0, 1.5]") }, { "OutOfRange low.normal[0]" } },
        { "step above 3", { set ("bands.body", "step", "3.5") }, { "OutOfRange bands.body.step" } },
        { "tilt takes the high-pass band", { set ("tilt", "band", "0") }, { "Duplicate tilt.band" } },
        { "air takes the tilt band", { set ("bands.air", "band", "1") }, { "Duplicate bands.air.band" } },
        { "de-esser takes the air band", { set ("deEsser", "band", "7") }, { "Duplicate deEsser.band" } },
        { "band 24", { set ("low", "band", "24") }, { "OutOfRange low.band" } },
        // A band refused by its range is not claimed, so the next knob may take it.
        { "refused band not claimed", { set ("low", "band", "-1"), set ("bands.body", "band", "2") }, { "OutOfRange low.band" } },
        { "band as a decimal", { set ("tilt", "band", "1.0") }, { "WrongType tilt.band" } },
        { "a gain key", { set ("bands.forward", "gain", "1") }, { "UnknownKey bands.forward.gain" } },
        { "no brightness row", { drop ("bands.brightness") }, { "Missing bands.brightness" } },
        { "no bands", { drop ("bands.body"), drop ("bands.mud"), drop ("bands.forward"), drop ("bands.brightness"), drop ("bands.air") },
          { "Missing bands" } },
        { "no tilt", { drop ("tilt") }, { "Missing tilt" } },
        { "low not a table", { drop ("low"), set ("", "low", "3") }, { "WrongType low" } },
        { "curve level above 24", { set ("eq", "curve", "{ warnDb = 25, scaleDb = 3, fieldDb = 4 }") }, { "OutOfRange eq.curve.warnDb" } },
        { "curve not a table", { set ("eq", "curve", "2") }, { "WrongType eq.curve" } },
        { "no curve", { drop ("eq", "curve") }, { "Missing eq.curve" } },
        { "a curve key too many", { set ("eq", "curve", "{ warnDb = 2, scaleDb = 3, fieldDb = 4, topDb = 5 }") }, { "UnknownKey eq.curve.topDb" } },
    });
}

TEST (EqStages, StagesDitherAndDelivery)
{
    // Type is judged before the fixed value, so a limiter of 1 gives WrongType and not Fixed. The
    // seed with a prefix is 16 characters long on purpose: it has the right length and is refused
    // for its x. Shaping may not reach deeper than dither, so 24 against the built-in 16 is out of
    // order, while raising the dither depth to 24 is fine.
    expectCases ({
        { "limiter off", { set ("stages", "limiter", "false") }, { "Fixed stages.limiter" } },
        { "limiter as a number", { set ("stages", "limiter", "1") }, { "WrongType stages.limiter" } },
        { "eq off", { set ("stages", "eq", "false") }, {} },
        { "no dither switch", { drop ("stages", "dither") }, { "Missing stages.dither" } },
        { "shaping deeper than dither", { set ("dither", "shapingUpToBits", "24") }, { "OutOfOrder dither.shapingUpToBits" } },
        { "shaping shallower than dither", { set ("dither", "onUpToBits", "24") }, {} },
        { "dither depth below 8", { set ("dither", "onUpToBits", "7") }, { "OutOfRange dither.onUpToBits" } },
        { "shaping in capitals", { set ("dither", "shaping", "\"Weighted\"") }, { "NotOneOf dither.shaping" } },
        { "seed with a capital", { set ("dither", "seed", "\"853c49e6748feA9b\"") }, { "NotOneOf dither.seed" } },
        { "seed of 15 digits", { set ("dither", "seed", "\"853c49e6748fea9\"") }, { "NotOneOf dither.seed" } },
        { "seed of 17 digits", { set ("dither", "seed", "\"853c49e6748fea9b0\"") }, { "NotOneOf dither.seed" } },
        { "seed with a prefix", { set ("dither", "seed", "\"0x3c49e6748fea9b\"") }, { "NotOneOf dither.seed" } },
        { "seed as a number", { set ("dither", "seed", "5") }, { "WrongType dither.seed" } },
        { "no blanking run", { set ("dither", "autoBlankSamples", "0") }, { "OutOfRange dither.autoBlankSamples" } },
        { "ceiling above 0", { set ("masteredDelivery", "loudCeilingDbTp", "0.5") }, { "OutOfRange masteredDelivery.loudCeilingDbTp" } },
        { "loudness below -120", { set ("masteredDelivery", "loudAboveLufs", "-121") }, { "OutOfRange masteredDelivery.loudAboveLufs" } },
    });
}

TEST (EqStages, DeEsserRules)
{
    // Minimum and maximum must differ: the built-in minDeltaLufs is -0.25, so setting the maximum
    // to -0.25 makes them equal, and the maximum is blamed. In [0.5, 0.5, 0.4] only the first
    // place that fails to rise, index 1, is named. A manual depth of -12 fails against the
    // built-in [-10, 0], but passes once the range itself was refused, whether reversed or too
    // deep.
    expectCases ({
        { "equal depths", { set ("deEsser", "minDepthDb", "4"), set ("deEsser", "maxDepthDb", "4") }, { "OutOfOrder deEsser.maxDepthDb" } },
        { "equal loudness changes", { set ("deEsser", "maxDeltaLufs", "-0.25") }, { "OutOfOrder deEsser.maxDeltaLufs" } },
        { "manual depth outside range", { set ("deEsser", "manualDepthDb", "-12") }, { "OutOfRange deEsser.manualDepthDb" } },
        // With the depth range failed the manual depth is held to -48..0 only.
        { "manual depth on fallback", { set ("deEsser", "depthDb", "[0, -10]"), set ("deEsser", "manualDepthDb", "-12") },
          { "OutOfOrder deEsser.depthDb" } },
        { "depth range too deep", { set ("deEsser", "depthDb", "[-49, 0]"), set ("deEsser", "manualDepthDb", "-12") },
          { "OutOfRange deEsser.depthDb[0]" } },
        { "no quantiles", { set ("deEsser", "witnessQuantiles", "[]") }, { "NotOneOf deEsser.witnessQuantiles" } },
        { "quantiles not rising", { set ("deEsser", "witnessQuantiles", "[0.5, 0.5, 0.4]") }, { "OutOfOrder deEsser.witnessQuantiles[1]" } },
        { "quantile above 1", { set ("deEsser", "witnessQuantiles", "[0.5, 1.1]") }, { "OutOfRange deEsser.witnessQuantiles[1]" } },
        { "centre step below 1", { set ("deEsser", "centreStepHz", "0.5") }, { "OutOfRange deEsser.centreStepHz" } },
        { "centre step huge", { set ("deEsser", "centreStepHz", "900719925474099") }, {} },
        { "centre below 500 Hz", { set ("deEsser", "centreHz", "[400, 12000]") }, { "OutOfRange deEsser.centreHz[0]" } },
        { "q 0", { set ("deEsser", "q", "0") }, { "OutOfRange deEsser.q" } },
        { "offered as text", { set ("deEsser", "offered", "\"no\"") }, { "WrongType deEsser.offered" } },
    });
}
