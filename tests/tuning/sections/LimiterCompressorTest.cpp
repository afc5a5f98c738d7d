/*
 * Pins how the limiter and compressor sections of the tuning text bind, from built-in values to
 * the problems reported for wrong types, ranges, orders, words and missing or unknown keys. Small
 * helpers turn a key and its new text into a line edit for one table, and the case lists pair such
 * edits with the problems they must cause. Two tests also bind an edited text directly to see
 * which values end up in the record. The last one checks that the chain section, which depends on
 * values from both, accepts them at their upper bounds.
 */
#include "TuningTextEdits.h"

#include "core/tuning/sections/CompressorTuning.h"
#include "core/tuning/sections/LimiterTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningedits;

namespace
{
// The value goes into the text as written, so a word needs its own quotes inside the string, as in
// "\"RMS\"", while numbers, arrays and inline tables go in bare. Without the inner quotes the edit
// would no longer be valid TOML, and the case would not test the word at all.
LineEdit limiter (std::string key, std::string value) { return set ("limiter", std::move (key), std::move (value)); }
// Edits the nested table, but the expected problems still name the full path, starting at
// limiter.peakClipper.
LineEdit clipper (std::string key, std::string value) { return set ("limiter.peakClipper", std::move (key), std::move (value)); }
LineEdit compressor (std::string key, std::string value) { return set ("compressor", std::move (key), std::move (value)); }
// Each limit is one key holding an inline table, so an edit replaces min and max together; to test
// one of them, a case has to write the other as well.
LineEdit limits (std::string key, std::string value) { return set ("compressor.limits", std::move (key), std::move (value)); }
LineEdit tempo (std::string key, std::string value) { return set ("compressor.tempo", std::move (key), std::move (value)); }

// What a pair holds before binding, used below to show that a refused pair left nothing behind.
constexpr std::array<double, 2> zeros {};
} // namespace

TEST (LimiterCompressor, BuiltinSectionsBindAndAreKept)
{
    const Loaded loaded = load();
    // The chain is included because it is planned from values of both sections, so a bad built-in
    // value could show up there as well.
    for (const Problem& p : loaded.problems)
        EXPECT_FALSE (isUnder (p.path, "limiter") || isUnder (p.path, "compressor") || isUnder (p.path, "chain")) << p.name << " " << p.path;

    const LimiterTuning& l = loaded.tuning.limiter;
    EXPECT_EQ (l.ceilingMarginDb, 0.15);
    EXPECT_EQ (l.lookaheadMs, 1.0);
    EXPECT_EQ (l.releaseMs, 50.0);
    EXPECT_FALSE (l.dualRelease);
    // 200 against a release of 50 leaves room for the order rule, which wants the slow release to
    // be no shorter than the release. Cases that raise releaseMs past 200 have to raise this one
    // too.
    EXPECT_EQ (l.slowReleaseMs, 200.0);
    // Domain and range are the same here, so a range that grows by 1 at its top already leaves the
    // domain.
    EXPECT_EQ (l.releaseMsKnob.domain, (std::array<double, 2> { 1.0, 1000.0 }));
    EXPECT_EQ (l.releaseMsKnob.range, (std::array<double, 2> { 1.0, 1000.0 }));
    EXPECT_EQ (l.releaseMsKnob.step, 0.0);
    // The four comfort values rise as warningLow 5, low 20, high 300, warningHigh 600, and all lie
    // within the domain. The order cases move one of them past a neighbour.
    EXPECT_EQ (l.releaseMsKnob.comfort.low, 20.0);
    EXPECT_EQ (l.releaseMsKnob.comfort.high, 300.0);
    EXPECT_EQ (l.releaseMsKnob.comfort.warningLow, 5.0);
    EXPECT_EQ (l.releaseMsKnob.comfort.warningHigh, 600.0);
    EXPECT_EQ (l.lookaheadMsKnob.domain, (std::array<double, 2> { 0.0, 10.0 }));
    EXPECT_EQ (l.lookaheadMsKnob.range, (std::array<double, 2> { 0.0, 10.0 }));
    EXPECT_EQ (l.lookaheadMsKnob.comfort.low, 0.5);
    EXPECT_EQ (l.lookaheadMsKnob.comfort.warningLow, 0.2);
    EXPECT_EQ (l.lookaheadMsKnob.comfort.warningHigh, 6.0);
    // The text has to give these factors as integers, but the record holds them as doubles.
    EXPECT_EQ (l.oversamplingDomain, (std::array<double, 2> { 2.0, 16.0 }));

    const PeakClipperTuning& c = l.peakClipper;
    EXPECT_EQ (c.manualDomain, (std::array<double, 2> { 0.0, 6.0 }));
    EXPECT_EQ (c.littleNeedDb, 3.0);
    // The short and long thresholds must stay apart, but not all in the same direction: p90 and
    // bass share are larger on the long side, 8 over 2 and 0.5 over 0.25, while the PLR is larger
    // on the short side, 10 over 8.
    EXPECT_EQ (c.shortP90Ms, 2.0);
    EXPECT_EQ (c.shortBassShare, 0.25);
    EXPECT_EQ (c.shortPlrDb, 10.0);
    EXPECT_EQ (c.longP90Ms, 8.0);
    EXPECT_EQ (c.longBassShare, 0.5);
    EXPECT_EQ (c.longPlrDb, 8.0);
    EXPECT_EQ (c.clippedPerMinute, 10.0);
    EXPECT_EQ (c.shortCutDb, 3.0);
    EXPECT_EQ (c.betweenCutDb, 1.5);
    EXPECT_EQ (c.bassBelowHz, 200.0);
    EXPECT_EQ (c.densityMinusDb, 3.0);
    EXPECT_EQ (c.densityWithinDb, 0.3);
    EXPECT_EQ (c.kneeDb, 0.0);
    // The manual minimum and maximum fill the whole manualDomain, so narrowing the domain alone
    // already pushes manualMaxDb out of range.
    EXPECT_EQ (c.manualMinDb, 0.0);
    EXPECT_EQ (c.manualMaxDb, 6.0);
    EXPECT_EQ (c.manualStepDb, 0.0);

    const CompressorTuning& k = loaded.tuning.compressor;
    EXPECT_EQ (k.detector, DetectorKind::rms);
    EXPECT_EQ (k.rmsWindowMs, 5.0);
    EXPECT_EQ (k.link, LinkKind::max);
    EXPECT_EQ (k.mode, CompressorMode::downCompress);
    EXPECT_EQ (k.rangeDb, 60.0);
    EXPECT_EQ (k.makeupDb, 0.0);
    EXPECT_FALSE (k.autoMakeup);
    EXPECT_EQ (k.lookaheadMs, 1.0);
    EXPECT_EQ (k.sidechainHpfHz, 0.0);
    EXPECT_EQ (k.thresholdFrom, ThresholdSource::shortTermP95);
    // The text writes a limit as a table with min and max; the record holds it as a pair in that
    // order.
    EXPECT_EQ (k.limits.threshOffset, (std::array<double, 2> { -15.0, 10.0 }));
    EXPECT_EQ (k.limits.attack, (std::array<double, 2> { 5.0, 50.0 }));
    EXPECT_EQ (k.limits.release, (std::array<double, 2> { 50.0, 500.0 }));
    EXPECT_EQ (k.limits.knee, (std::array<double, 2> { 1.0, 8.0 }));
    EXPECT_EQ (k.tempo.bpmWhenUnsure, 120.0);
    EXPECT_EQ (k.tempo.trustedConfidence, TempoConfidence::high);
}

// The slow release may equal the release but not be shorter, and the problem stands at
// slowReleaseMs even when releaseMs was the key edited. Only values that were read are compared: a
// slow release of 0.5 is also shorter than 50, yet just its range is reported.
TEST (LimiterCompressor, LimiterTimesAndMargin)
{
    // The upper bounds are inclusive, 3 dB for the margin and 20 ms for the look-ahead. These
    // settings are not held to the domains of their knobs: a look-ahead of 20 passes although its
    // knob ends at 10, and a release of 100000 although its knob ends at 1000.
    expectSectionCases ("limiter", {
        { "slow release faster", { limiter ("slowReleaseMs", "40"), limiter ("releaseMs", "50") }, { "OutOfOrder limiter.slowReleaseMs" } },
        { "one release for both", { limiter ("slowReleaseMs", "50") }, {} },
        { "release below 1 ms", { limiter ("releaseMs", "0.5") }, { "OutOfRange limiter.releaseMs" } },
        // A release has no upper bound of its own; only the slow release must keep up with it.
        { "very long release", { limiter ("releaseMs", "100000"), limiter ("slowReleaseMs", "100000") }, {} },
        { "long release alone", { limiter ("releaseMs", "100000") }, { "OutOfOrder limiter.slowReleaseMs" } },
        { "slow release below 1 ms", { limiter ("slowReleaseMs", "0.5") }, { "OutOfRange limiter.slowReleaseMs" } },
        { "margin 3 dB", { limiter ("ceilingMarginDb", "3") }, {} },
        { "margin above 3 dB", { limiter ("ceilingMarginDb", "3.01") }, { "OutOfRange limiter.ceilingMarginDb" } },
        { "negative margin", { limiter ("ceilingMarginDb", "-0.1") }, { "OutOfRange limiter.ceilingMarginDb" } },
        { "look-ahead 20 ms", { limiter ("lookaheadMs", "20") }, {} },
        { "look-ahead above 20 ms", { limiter ("lookaheadMs", "20.5") }, { "OutOfRange limiter.lookaheadMs" } },
        { "dual release as text", { limiter ("dualRelease", "\"yes\"") }, { "WrongType limiter.dualRelease" } },
        { "no release", { drop ("limiter", "releaseMs") }, { "Missing limiter.releaseMs" } },
        { "unknown key", { limiter ("attackMs", "1") }, { "UnknownKey limiter.attackMs" } },
    });
}

// The domain is settled first and then bounds the range and the comfort values. If it fails, they
// are held to the outer bounds instead of going unchecked or failing along with it. A range up to
// 5000 then passes and 5001 is refused, whereas under the built-in domain 1001 is already too
// much.
TEST (LimiterCompressor, LimiterKnobLimits)
{
    // An order problem stands at the upper key of the pair: warningLow 30 over low 20 is reported
    // at low, and warningHigh 299 under high 300 at warningHigh. Low and high may not be equal.
    // The look-ahead knob follows the same pattern with its own numbers, a domain that may not
    // reach 21 and comfort values inside its built-in 0 to 10.
    expectSectionCases ("limiter", {
        // Both the range and the comfort fit [1, 5000] once the domain fails.
        { "reversed domain", { limiter ("releaseMsDomain", "[1000, 1]") }, { "OutOfOrder limiter.releaseMsDomain" } },
        { "three values", { limiter ("releaseMsDomain", "[1, 2, 3]") }, { "NotAPair limiter.releaseMsDomain" } },
        { "domain beyond 5000", { limiter ("releaseMsDomain", "[1, 5001]") }, { "OutOfRange limiter.releaseMsDomain[1]" } },
        { "range below the domain", { limiter ("releaseMsRange", "[0.5, 1000.0]") }, { "OutOfRange limiter.releaseMsRange[0]" } },
        { "range beyond the domain", { limiter ("releaseMsRange", "[1, 1001]") }, { "OutOfRange limiter.releaseMsRange[1]" } },
        { "outer bounds after a failed domain",
          { limiter ("releaseMsDomain", "[1000, 1]"), limiter ("releaseMsRange", "[1, 5000]"),
            limiter ("releaseMsComfort", "{ low = 20, high = 300, warningLow = 5, warningHigh = 5000 }") },
          { "OutOfOrder limiter.releaseMsDomain" } },
        { "range past the outer bounds", { limiter ("releaseMsDomain", "[1000, 1]"), limiter ("releaseMsRange", "[1, 5001]") },
          { "OutOfOrder limiter.releaseMsDomain", "OutOfRange limiter.releaseMsRange[1]" } },
        { "comfort outside the domain", { limiter ("releaseMsComfort", "{ low = 20, high = 300, warningLow = 5, warningHigh = 1001 }") },
          { "OutOfRange limiter.releaseMsComfort.warningHigh" } },
        { "step 1000", { limiter ("releaseMsStep", "1000") }, {} },
        { "step 1001", { limiter ("releaseMsStep", "1001") }, { "OutOfRange limiter.releaseMsStep" } },
        { "warning above low", { limiter ("releaseMsComfort", "{ low = 20, high = 300, warningLow = 30, warningHigh = 600 }") },
          { "OutOfOrder limiter.releaseMsComfort.low" } },
        { "high at low", { limiter ("releaseMsComfort", "{ low = 20, high = 20, warningLow = 5, warningHigh = 600 }") },
          { "OutOfOrder limiter.releaseMsComfort.high" } },
        { "high above its warning", { limiter ("releaseMsComfort", "{ low = 20, high = 300, warningLow = 5, warningHigh = 299 }") },
          { "OutOfOrder limiter.releaseMsComfort.warningHigh" } },
        { "comfort extra key", { limiter ("releaseMsComfort", "{ low = 20, high = 300, warningLow = 5, warningHigh = 600, mid = 1 }") },
          { "UnknownKey limiter.releaseMsComfort.mid" } },
        { "comfort not a table", { limiter ("releaseMsComfort", "20") }, { "WrongType limiter.releaseMsComfort" } },
        { "look-ahead domain past 20 ms", { limiter ("lookaheadMsDomain", "[0, 21]") }, { "OutOfRange limiter.lookaheadMsDomain[1]" } },
        { "look-ahead comfort outside", { limiter ("lookaheadMsComfort", "{ low = 0.5, high = 3, warningLow = 0.2, warningHigh = 11 }") },
          { "OutOfRange limiter.lookaheadMsComfort.warningHigh" } },
        { "no look-ahead step", { drop ("limiter", "lookaheadMsStep") }, { "Missing limiter.lookaheadMsStep" } },
    });
}

// Where the problem stands depends on what is wrong. A bad factor is reported with its index, a
// wrong count or order at the key itself. The first factor has to be strictly below the second, so
// [4, 4] is refused, and both have to lie in 2 to 16. With two decimals only the first is
// reported.
TEST (LimiterCompressor, OversamplingDomainIsAPairOfIntegers)
{
    expectSectionCases ("limiter", {
        // A TOML array holds one kind of value, so a decimal factor makes both decimals.
        { "decimal factors", { limiter ("oversamplingDomain", "[2.0, 16.0]") }, { "WrongType limiter.oversamplingDomain[0]" } },
        { "factor 1", { limiter ("oversamplingDomain", "[1, 16]") }, { "OutOfRange limiter.oversamplingDomain[0]" } },
        { "factor 32", { limiter ("oversamplingDomain", "[2, 32]") }, { "OutOfRange limiter.oversamplingDomain[1]" } },
        { "reversed", { limiter ("oversamplingDomain", "[16, 2]") }, { "OutOfOrder limiter.oversamplingDomain" } },
        { "one factor twice", { limiter ("oversamplingDomain", "[4, 4]") }, { "OutOfOrder limiter.oversamplingDomain" } },
        { "one factor", { limiter ("oversamplingDomain", "[4]") }, { "NotAPair limiter.oversamplingDomain" } },
        { "none", { limiter ("oversamplingDomain", "[]") }, { "NotAPair limiter.oversamplingDomain" } },
        { "not an array", { limiter ("oversamplingDomain", "4") }, { "WrongType limiter.oversamplingDomain" } },
        { "narrow", { limiter ("oversamplingDomain", "[4, 8]") }, {} },
    });
}

TEST (LimiterCompressor, PeakClipperThresholds)
{
    // The clipped rate has to be above 0 and may reach 100000 inclusive. A place outside the known
    // words is refused, and so is one that starts with a capital. Dropping the whole clipper table
    // gives a single problem, not one for each of its keys.
    expectSectionCases ("limiter", {
        { "middle place", { clipper ("place", "\"middle\"") }, { "NotOneOf limiter.peakClipper.place" } },
        { "place in capitals", { clipper ("place", "\"Both\"") }, { "NotOneOf limiter.peakClipper.place" } },
        { "place at the start", { clipper ("place", "\"start\"") }, {} },
        { "long p90 at short", { clipper ("longP90Ms", "2") }, { "OutOfOrder limiter.peakClipper.longP90Ms" } },
        { "long bass share at short", { clipper ("longBassShare", "0.25") }, { "OutOfOrder limiter.peakClipper.longBassShare" } },
        { "short PLR at long", { clipper ("shortPlrDb", "8") }, { "OutOfOrder limiter.peakClipper.shortPlrDb" } },
        // A pair whose one key failed is not compared.
        { "short p90 out of range", { clipper ("shortP90Ms", "1001") }, { "OutOfRange limiter.peakClipper.shortP90Ms" } },
        { "bass share above 1", { clipper ("longBassShare", "1.5") }, { "OutOfRange limiter.peakClipper.longBassShare" } },
        { "no clipped rate", { clipper ("clippedPerMinute", "0") }, { "OutOfRange limiter.peakClipper.clippedPerMinute" } },
        { "clipped rate at its top", { clipper ("clippedPerMinute", "100000") }, {} },
        { "clipped rate above its top", { clipper ("clippedPerMinute", "100001") }, { "OutOfRange limiter.peakClipper.clippedPerMinute" } },
        { "density at within", { clipper ("densityMinusDb", "0.3") }, { "OutOfOrder limiter.peakClipper.densityMinusDb" } },
        { "bass below 20 Hz", { clipper ("bassBelowHz", "19") }, { "OutOfRange limiter.peakClipper.bassBelowHz" } },
        { "knee above 1 dB", { clipper ("kneeDb", "1.5") }, { "OutOfRange limiter.peakClipper.kneeDb" } },
        { "little need above 24 dB", { clipper ("littleNeedDb", "25") }, { "OutOfRange limiter.peakClipper.littleNeedDb" } },
        { "step above 3 dB", { clipper ("manualStepDb", "4") }, { "OutOfRange limiter.peakClipper.manualStepDb" } },
        { "short cut at between", { clipper ("shortCutDb", "1.5") }, { "OutOfOrder limiter.peakClipper.shortCutDb" } },
        { "short cut above 12 dB", { clipper ("shortCutDb", "13") }, { "OutOfRange limiter.peakClipper.shortCutDb" } },
        { "no place", { drop ("limiter.peakClipper", "place") }, { "Missing limiter.peakClipper.place" } },
        { "no clipper", { drop ("limiter.peakClipper") }, { "Missing limiter.peakClipper" } },
        { "clipper extra key", { clipper ("depthDb", "1") }, { "UnknownKey limiter.peakClipper.depthDb" } },
    });
}

// manualDomain bounds more than the manual keys. Cut to [0, 3], it refuses the built-in maximum of
// 6 and also a betweenCutDb of 4. That 4 lies above shortCutDb's 3 as well, but a value refused
// for its range is not compared again, so no order problem is expected.
TEST (LimiterCompressor, PeakClipperManualBounds)
{
    // The maximum has to be strictly above the minimum, and the problem stands at manualMaxDb even
    // if the minimum was moved too: 0 against 0 and 4 against 5 both fail there. A domain of [0,
    // 7] fails at its second value, after which the built-in maximum of 6 still fits the fallback.
    expectSectionCases ("limiter", {
        { "narrow domain", { clipper ("manualDomain", "[0, 3]") }, { "OutOfRange limiter.peakClipper.manualMaxDb" } },
        { "narrow domain, between cut beyond it", { clipper ("manualDomain", "[0, 3]"), clipper ("betweenCutDb", "4") },
          { "OutOfRange limiter.peakClipper.manualMaxDb", "OutOfRange limiter.peakClipper.betweenCutDb" } },
        { "domain beyond 6 dB", { clipper ("manualDomain", "[0, 7]") }, { "OutOfRange limiter.peakClipper.manualDomain[1]" } },
        // With the domain failed the manual keys are held to [0, 6], which the built-in ones fit.
        { "reversed domain", { clipper ("manualDomain", "[6, 0]") }, { "OutOfOrder limiter.peakClipper.manualDomain" } },
        { "max above the fallback", { clipper ("manualDomain", "[6, 0]"), clipper ("manualMaxDb", "6.5") },
          { "OutOfOrder limiter.peakClipper.manualDomain", "OutOfRange limiter.peakClipper.manualMaxDb" } },
        { "max at min", { clipper ("manualMaxDb", "0") }, { "OutOfOrder limiter.peakClipper.manualMaxDb" } },
        { "min above max", { clipper ("manualMinDb", "5"), clipper ("manualMaxDb", "4") }, { "OutOfOrder limiter.peakClipper.manualMaxDb" } },
    });
}

TEST (LimiterCompressor, CompressorKeys)
{
    expectSectionCases ("compressor", {
        { "detector in capitals", { compressor ("detector", "\"RMS\"") }, { "NotOneOf compressor.detector" } },
        { "detector as a code", { compressor ("detector", "1") }, { "WrongType compressor.detector" } },
        { "peak detector", { compressor ("detector", "\"peak\"") }, {} },
        { "window below 0.1 ms", { compressor ("rmsWindowMs", "0.09") }, { "OutOfRange compressor.rmsWindowMs" } },
        { "window at 0.1 ms", { compressor ("rmsWindowMs", "0.1") }, {} },
        { "unknown link", { compressor ("link", "\"sum\"") }, { "NotOneOf compressor.link" } },
        { "unknown mode", { compressor ("mode", "\"upExpand\"") }, { "NotOneOf compressor.mode" } },
        { "range above 120 dB", { compressor ("rangeDb", "121") }, { "OutOfRange compressor.rangeDb" } },
        { "make-up below -24 dB", { compressor ("makeupDb", "-24.5") }, { "OutOfRange compressor.makeupDb" } },
        { "auto make-up as a number", { compressor ("autoMakeup", "0") }, { "WrongType compressor.autoMakeup" } },
        { "look-ahead above 20 ms", { compressor ("lookaheadMs", "21") }, { "OutOfRange compressor.lookaheadMs" } },
        { "key high-pass above 1 kHz", { compressor ("sidechainHpfHz", "1001") }, { "OutOfRange compressor.sidechainHpfHz" } },
        { "threshold from P90", { compressor ("thresholdFrom", "\"shortTermP90\"") }, { "NotOneOf compressor.thresholdFrom" } },
        { "no mode", { drop ("compressor", "mode") }, { "Missing compressor.mode" } },
        { "unknown key", { compressor ("ratio", "2") }, { "UnknownKey compressor.ratio" } },
    });
}

// Each limit has its own bounds but follows one order rule, max strictly above min, with the
// problem at max. That makes 8 and 8 for the knee a refusal. Release times may run to a million
// milliseconds, while threshOffset may go negative but not as far as -61.
TEST (LimiterCompressor, CompressorLimitsAndTempo)
{
    // A missing part is reported at the highest level that is absent: the max of a limit, then the
    // limit, then the whole limits table. The array form [1, 8] is refused for a limit, even
    // though the record stores it as a pair.
    expectSectionCases ("compressor", {
        { "attack reversed", { limits ("attack", "{ min = 50, max = 5 }") }, { "OutOfOrder compressor.limits.attack.max" } },
        { "knee max at min", { limits ("knee", "{ min = 8, max = 8 }") }, { "OutOfOrder compressor.limits.knee.max" } },
        { "release of a million ms", { limits ("release", "{ min = 50, max = 1000000 }") }, {} },
        { "release below 1 ms", { limits ("release", "{ min = 0.5, max = 500 }") }, { "OutOfRange compressor.limits.release.min" } },
        { "offset past 60 dB", { limits ("threshOffset", "{ min = -61, max = 10 }") }, { "OutOfRange compressor.limits.threshOffset.min" } },
        { "attack below 0.01 ms", { limits ("attack", "{ min = 0.005, max = 50 }") }, { "OutOfRange compressor.limits.attack.min" } },
        { "knee past 48 dB", { limits ("knee", "{ min = 1, max = 49 }") }, { "OutOfRange compressor.limits.knee.max" } },
        { "limit without max", { limits ("knee", "{ min = 1 }") }, { "Missing compressor.limits.knee.max" } },
        { "limit with more", { limits ("knee", "{ min = 1, max = 8, step = 1 }") }, { "UnknownKey compressor.limits.knee.step" } },
        { "limit not a table", { limits ("knee", "[1, 8]") }, { "WrongType compressor.limits.knee" } },
        { "no knee limit", { drop ("compressor.limits", "knee") }, { "Missing compressor.limits.knee" } },
        { "no limits", { drop ("compressor.limits") }, { "Missing compressor.limits" } },
        { "unknown limit", { limits ("ratio", "{ min = 1, max = 4 }") }, { "UnknownKey compressor.limits.ratio" } },
        { "certain tempo", { tempo ("trustedConfidence", "\"certain\"") }, { "NotOneOf compressor.tempo.trustedConfidence" } },
        { "medium tempo", { tempo ("trustedConfidence", "\"medium\"") }, {} },
        { "tempo above 400", { tempo ("bpmWhenUnsure", "401") }, { "OutOfRange compressor.tempo.bpmWhenUnsure" } },
        { "tempo below 20", { tempo ("bpmWhenUnsure", "19.5") }, { "OutOfRange compressor.tempo.bpmWhenUnsure" } },
        { "no tempo", { drop ("compressor.tempo") }, { "Missing compressor.tempo" } },
    });
}

// A key that is refused must leave its field as it was before binding, without keeping keys next
// to it from binding. Of the seven edits below only the one for mode is valid.
TEST (LimiterCompressor, FailedKeysKeepTheirPreBindingValues)
{
    // All edits go into one text and one bind, so the checks also show that six failures side by
    // side do not disturb the valid keys.
    const BoundText bound = bindTuningText (editedTuning ({ limits ("attack", "{ min = 50, max = 5 }"), limits ("knee", "{ min = 1 }"),
                                                            compressor ("detector", "\"RMS\""), tempo ("trustedConfidence", "\"certain\""),
                                                            compressor ("mode", "\"upCompress\""), limiter ("oversamplingDomain", "[16, 2]"),
                                                            clipper ("manualDomain", "[6, 0]") }));
    const CompressorTuning& k = bound.tuning.compressor;
    // Both numbers of the attack were readable, and the knee did have a valid min of 1. Still
    // neither pair is stored in part: a limit is taken whole or not at all, so a reader never
    // meets a reversed or half-filled pair.
    EXPECT_EQ (k.limits.attack, zeros);
    EXPECT_EQ (k.limits.knee, zeros);
    EXPECT_EQ (k.limits.release, (std::array<double, 2> { 50.0, 500.0 }));
    // The starting value of the detector is the same as the built-in one, so this check shows that
    // "RMS" did not change the field, not that something was bound. The same holds for the tempo
    // confidence on the next line.
    EXPECT_EQ (k.detector, DetectorKind::rms);
    EXPECT_EQ (k.tempo.trustedConfidence, TempoConfidence::high);
    // The starting mode could hide a failed read, so a valid word that differs from the built-in
    // downCompress is used to show that binding went on.
    EXPECT_EQ (k.mode, CompressorMode::upCompress);
    EXPECT_EQ (bound.tuning.limiter.oversamplingDomain, zeros);
    // The domain stays at zeros, yet the maximum of 6 below is bound. It was therefore checked
    // against the fallback [0, 6] and not against the stored [0, 0], which would have refused it.
    EXPECT_EQ (bound.tuning.limiter.peakClipper.manualDomain, zeros);
    EXPECT_EQ (bound.tuning.limiter.peakClipper.manualMaxDb, 6.0);
}

// The values used are the largest their own sections accept: 20 ms for both look-aheads and 1000
// Hz for the key high-pass. Anyone raising one of those bounds should extend this case, since it
// only covers the present ones.
TEST (LimiterCompressor, ChainPlansWithTheLongestLookaheadsAndKeyHighPass)
{
    // The chain check plans with these sections' values; at their bounds it still plans at
    // every rate, so they are never refused twice.
    expectSectionCases ("chain", {
        { "longest", { compressor ("lookaheadMs", "20"), limiter ("lookaheadMs", "20"), compressor ("sidechainHpfHz", "1000") }, {} },
    });
    // The case above looks at problems only. Binding again shows that the two compressor values
    // really reached the record, so the chain was not merely accepted with values left over from a
    // refused edit.
    const BoundText bound = bindTuningText (editedTuning ({ compressor ("lookaheadMs", "20"), compressor ("sidechainHpfHz", "1000") }));
    EXPECT_EQ (bound.tuning.compressor.lookaheadMs, 20.0);
    EXPECT_EQ (bound.tuning.compressor.sidechainHpfHz, 1000.0);
}
