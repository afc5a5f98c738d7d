/*
 * Checks the English log texts for a mastering pass and the level figures drawn from its device
 * data. The pass line, the share lines and the stop words are compared as whole strings, down to
 * dashes and no-break spaces. The figures tests start from empty DeviceFigures and switch sources
 * on step by step, so each later check relies on the fields set before it. Missing and non-finite
 * numbers run through most tests: they become a dash, drop their part of the text, or give an
 * empty optional.
 */
#include "core/messages/PassLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

namespace
{
// The English number forms: U+2212 for a minus, a no-break space before the unit, U+2014 for none.
const std::string minus = "\xE2\x88\x92";
const std::string nb = "\xC2\xA0";
const std::string dash = "\xE2\x80\x94";
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds an entry in the field order of DeviceShare. Leaving out drive makes it absent, which is
// what the devices without a drive figure need.
DeviceShare share (std::optional<double> asked, std::optional<double> took, std::optional<double> gain,
                   std::optional<double> setting, std::uint8_t stop, std::optional<double> drive = {})
{
    return { asked, took, gain, setting, stop, drive };
}
} // namespace

TEST (PassLog, PassLine)
{
    // Gain is shown with two decimals and an explicit plus, the other figures with one, so -9.14
    // becomes 9.1 behind the minus sign. The two flags start in the state that adds no note.
    const MasterPassRecord pass { 3.25, -9.14, -0.83, 4.2, true, false };
    const std::string line = "Pass 1: gain +3.25" + nb + "dB, " + minus + "9.1" + nb + "LUFS, " + minus + "0.8" + nb
                           + "dBTP, limiter up to 4.2" + nb + "dB";
    EXPECT_EQ (passLogLine (1, pass), line);

    // The notes are appended in a fixed order, budget before peaks, and each depends on its own
    // flag. The last check switches the budget off again to show the peaks note alone.
    MasterPassRecord against = pass;
    against.overLimiterBudget = true;
    EXPECT_EQ (passLogLine (1, against), line + ", over the limiter budget");
    against.peaksWithinCeiling = false;
    EXPECT_EQ (passLogLine (1, against), line + ", over the limiter budget, peaks above the ceiling");
    against.overLimiterBudget = false;
    EXPECT_EQ (passLogLine (1, against), line + ", peaks above the ceiling");

    // A NaN gain becomes a bare dash, without sign or unit. The rest of the expected line is taken
    // from the first comma on, as nothing after the gain may change.
    MasterPassRecord noGain = pass;
    noGain.gain = notANumber;
    EXPECT_EQ (passLogLine (12, noGain), "Pass 12: gain " + dash + line.substr (line.find (", ")));
}

TEST (PassLog, SharePercentagesRoundHalvesAwayFromZero)
{
    // Halves leave zero here, unlike printf: 0.125 is 12.5 and gives 13. A result that rounds to
    // zero has no minus, as -0.004 shows. The digits of 1e30 are those of the double nearest
    // 10^32, written out in full. These texts use a plain space and hyphen, not the special
    // characters of the pass line.
    const struct
    {
        std::optional<double> fraction;
        std::string text;
    } cases[] = {
        { 0.354, "35 %" }, { 0.356, "36 %" }, { -0.004, "0 %" }, { -0.006, "-1 %" }, { 0.125, "13 %" },
        { -0.125, "-13 %" }, { 1.0, "100 %" }, { 1e30, "100000000000000005366162204393472 %" }, { std::nullopt, dash }, { notANumber, dash },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sharePercent (c.fraction), c.text);
}

TEST (PassLog, StopWords)
{
    // The position in the array is the stop byte, so the order matters. Bytes from 11 up have no
    // words and are written as their number.
    const char* words[] = {
        "reached", "mix at 100 %", "mix at 0 %", "cut at the end of its travel", "cut at 0 dB",
        "stopped at the comfort red", "the device is not sounding", "out of passes", "the rest", "no wish",
        "drive at its ceiling",
    };
    for (std::uint8_t stop = 0; stop <= 10; ++stop)
        EXPECT_EQ (shareStopWords (stop), words[stop]);
    EXPECT_EQ (shareStopWords (11), "stop 11");
    EXPECT_EQ (shareStopWords (12), "stop 12");
    EXPECT_EQ (shareStopWords (255), "stop 255");
}

TEST (PassLog, ShareLines)
{
    // The setting is read according to the device: glue and saturation hold a mix fraction, so
    // 0.80 shows as 80 %, while the peak cut holds dB. The limiter's 5.0 does not appear in its
    // line.
    DeviceShares d;
    d.entries[DeviceShares::glue] = share (0.40, 0.35, 2.1, 0.80, 0);
    d.entries[DeviceShares::saturation] = share (0.30, 0.28, 1.4, 1.0, 10, 6.0);
    d.entries[DeviceShares::peakCut] = share (0.20, 0.12, 0.9, 1.2, 3);
    d.entries[DeviceShares::limiter] = share (0.10, 0.25, 3.1, 5.0, 8);
    EXPECT_TRUE (passDetailLines (d).empty()) << "a plan that is not planned says nothing";

    d.planned = true;
    EXPECT_EQ (passDetailLines (d), (std::vector<std::string> {
        "Glue: asked 40 %, took 35 % (2.1 dB) \xE2\x80\x94 reached (mix 80 %)",
        "Saturation: asked 30 %, took 28 % (1.4 dB) \xE2\x80\x94 drive at its ceiling (mix 100 %, drive 6.0 dB)",
        "Peak cut: asked 20 %, took 12 % (0.9 dB) \xE2\x80\x94 cut at the end of its travel (cut 1.2 dB)",
        "Limiter: asked 10 %, took 25 % (3.1 dB) \xE2\x80\x94 the rest",
    }));

    // An absent share shows a dash, and the absent gain takes its brackets with it. The setting of
    // 0.5 is not shown in this line.
    d.entries[DeviceShares::glue] = share (0.4, std::nullopt, std::nullopt, 0.5, 2);
    // A NaN gain drops the "(... dB)" part but leaves the share of 10 % standing.
    d.entries[DeviceShares::peakCut] = share (0.2, 0.1, notANumber, 1.5, 4);
    // A NaN drive drops the drive alone, so the brackets still hold the mix. Stop 12 has no words
    // and falls back to its number.
    d.entries[DeviceShares::saturation] = share (0.3, 0.3, 1.0, 0.5, 12, notANumber);
    d.regrownPeaks = 0.0;
    const std::vector<std::string> lines = passDetailLines (d);
    ASSERT_EQ (lines.size(), 4u) << "no regrown peaks, no line";
    EXPECT_EQ (lines[0], "Glue: asked 40 %, took " + dash + " \xE2\x80\x94 mix at 0 %");
    EXPECT_EQ (lines[1], "Saturation: asked 30 %, took 30 % (1.0 dB) \xE2\x80\x94 stop 12 (mix 50 %)");
    EXPECT_EQ (lines[2], "Peak cut: asked 20 %, took 10 % \xE2\x80\x94 cut at 0 dB");

    // A figure above zero adds a fifth line after the devices, with 0.44 shown as 0.4.
    d.regrownPeaks = 0.44;
    EXPECT_EQ (passDetailLines (d).back(), "Regrown peaks: 0.4 dB (the limiter's clipper)");
}

TEST (PassLog, OneDecimalIsTheCLocalePrintf)
{
    // 2.25 is an exact tie and goes to the even 2.2; the double for 2.35 lies just above its tie
    // and gives 2.4.
    EXPECT_EQ (oneDecimal (2.25), "2.2");
    EXPECT_EQ (oneDecimal (2.35), "2.4");
    EXPECT_EQ (oneDecimal (-1.26), "-1.3");
    EXPECT_EQ (oneDecimal (-0.04), "0.0");
}

TEST (PassLog, DeviceTakes)
{
    DeviceFigures m;
    EXPECT_TRUE (passLevels (m).empty());

    // This flag is enough to report a limiter level without any statistics. The amount of -0.5 is
    // raised to 0.
    m.rule4 = true;
    m.rule4LimiterAmount = -0.5;
    ASSERT_EQ (passLevels (m).size(), 1u);
    EXPECT_EQ (passLevels (m)[0].device, "limiter");
    EXPECT_EQ (passLevels (m)[0].p95Db, 0.0);

    // With statistics present, glue and limiter are listed, and the limiter's -0.25 is raised to
    // 0. Saturation is left out because its first field is true, although it has a figure of 2.0.
    // The peak cut comes from the planned share and keeps its negative gain.
    m.statisticsPresent = true;
    m.glue = { false, 1.5 };
    m.saturation = { true, 2.0 };
    m.limiter = { false, -0.25 };
    m.shares.planned = true;
    m.shares.entries[DeviceShares::peakCut].setting = 1.0;
    m.shares.entries[DeviceShares::peakCut].gain = -0.3;
    std::vector<DeviceTake> takes = passLevels (m);
    ASSERT_EQ (takes.size(), 3u);
    EXPECT_EQ (takes[0].device, "glue");
    EXPECT_EQ (takes[0].p95Db, 1.5);
    EXPECT_EQ (takes[1].device, "limiter");
    EXPECT_EQ (takes[1].p95Db, 0.0);
    EXPECT_EQ (takes[2].device, "cutPeaks");
    EXPECT_EQ (takes[2].p95Db, -0.3) << "the planned cut is taken as it is";

    // Without a plan the cut comes from the curve. Its gain decides whether it is listed, and its
    // taken figure is what gets reported: 0.7, not 0.2.
    m.shares.planned = false;
    m.curve.present = true;
    m.curve.peakCut.taken = 0.7;
    EXPECT_EQ (passLevels (m).size(), 2u) << "no curve cut without a gain above 0";
    m.curve.peakCut.gain = 0.2;
    EXPECT_EQ (passLevels (m).back().p95Db, 0.7);
}

TEST (PassLog, RegrownPeaksFigure)
{
    DeviceFigures m;
    // The clipper figure alone gives nothing until the curve is present and its peak cut has a
    // gain.
    m.curve.ownClipper = 0.6;
    EXPECT_FALSE (limiterLevelOf (m).has_value());
    m.curve.present = true;
    m.curve.peakCut.gain = 0.1;
    EXPECT_EQ (limiterLevelOf (m), 0.6);
    // A plan takes precedence over the curve: with no regrown peaks in it the result is empty,
    // even though the curve still holds 0.6.
    m.shares.planned = true;
    EXPECT_FALSE (limiterLevelOf (m).has_value());
    m.shares.regrownPeaks = 0.3;
    EXPECT_EQ (limiterLevelOf (m), 0.3);
    EXPECT_FALSE (optionalLevel (notANumber).has_value());
    EXPECT_FALSE (optionalLevel (std::numeric_limits<double>::infinity()).has_value());
}

TEST (PassLog, TracesFromTheSessionsCurve)
{
    // The two points' reductions stand at 3 and 10 and their sounding flags at 5 and 12, seven
    // numbers apart. What is left of the 20 after them is too short for a third point.
    std::vector<double> numbers (20, 0.0);
    numbers[3] = 2.5;   // point 0: reduction 2.5, sounding
    numbers[5] = 1.0;
    numbers[10] = -1.5; // point 1: reduction 1.5, not sounding
    numbers[12] = 0.0;
    const std::optional<GainTrace> trace = traceFromCurve ("glue", numbers, 0, 48000, 96000);
    ASSERT_TRUE (trace.has_value());
    EXPECT_EQ (trace->device, "glue");
    // The trace holds reductions as negative dB, so 2.5 becomes -2.5. The second point is not
    // sounding and gives 0 whatever its reduction.
    EXPECT_EQ (trace->reductionDb, (std::vector<float> { -2.5f, 0.0f }));
    // 96000 over a rate of 48000 is 2 seconds, shared by two points.
    EXPECT_DOUBLE_EQ (trace->secondsPerPoint, 1.0);

    // Six numbers are fewer than the seven from one point to the next, so there is no trace.
    EXPECT_FALSE (traceFromCurve ("glue", std::vector<double> (6, 1.0), 48000, 48000, 96000).has_value());
    // With both rates at 0 there is nothing to divide by, and the time per point is 0. Below, the
    // first rate is used when it is set: 96000 over 24000 is 4 seconds, or 2 for each point.
    EXPECT_EQ (traceFromCurve ("limiter", numbers, 0, 0, 96000)->secondsPerPoint, 0.0);
    EXPECT_DOUBLE_EQ (traceFromCurve ("limiter", numbers, 24000, 48000, 96000)->secondsPerPoint, 2.0);

    // A NaN reduction becomes 0 in a trace that is still returned.
    numbers[3] = notANumber;
    EXPECT_EQ (traceFromCurve ("glue", numbers, 0, 48000, 96000)->reductionDb[0], 0.0f);
    EXPECT_EQ (deviceCurves[0].curveKind, 12);
    EXPECT_EQ (deviceCurves[3].device, "cutPeaks");
}
