/*
 * Checks the text report of a mastering result by printing it into a string and comparing the
 * whole output, character for character. Helpers build a complete result, a damage grade and the
 * printed text, and the report tests change just the fields they are about, so the rest of the
 * expected text stays the same. Column widths, line order and the final line break are therefore
 * part of what is tested. The damage text and the note lookup are also called directly, with
 * inputs a full report would not easily show.
 */
#include "cli/MasterReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace tamblet;
using cli::BatchResult;

namespace
{
/** A written master of "Dense" with the readings the report reads, "LRA" left out. */
BatchResult writtenResult()
{
    BatchResult result;
    result.source = "/music/song.wav";
    result.target = "curve4Dense";
    result.name = "Dense";
    result.file = "/music/song (Dense).wav";
    result.format = "WAV 24-bit, 48000 Hz";
    brimvale::MasterResult master;
    // The third string of an entry may hold several lines. The one under Devices has an empty line
    // in it, which the report drops when it joins the others with semicolons; each line under
    // Integrated becomes a Said line of its own.
    master.readings = {
        { "Target", "Dense", "", 1 },
        { "Ceiling", "-1.0 dBTP", "", 2 },
        { "Devices", "3/7", "Glue: 2 dB\n\nLimiter: -1.0 dBTP\nDither: 24-bit TPDF, as the file is written", 3 },
        { "Integrated", "-9.1 LUFS", "landed within 0.1 LU\nthe ceiling held", 5 },
        { "True peak", "-1.0 dBTP", "", 6 },
        { "PLR", "8.1 dB", "", 8 },
        { "Gain applied", "+6.2 dB", "", 9 },
    };
    result.master = master;
    return result;
}

std::string reportOf (const BatchResult& result)
{
    std::ostringstream out;
    cli::printMasterReport (out, result);
    return out.str();
}

// An absent odg leaves the score itself unset, which is not the same as a score that holds NaN;
// the damage test has a case for both.
brimvale::DamageResult damageOf (std::uint8_t grade, std::optional<double> odg, const std::string& words)
{
    brimvale::DamageResult damage;
    damage.grade = grade;
    if (odg.has_value())
        damage.score = brimvale::DamageScore { *odg, std::nullopt };
    damage.reading.value = words;
    return damage;
}
} // namespace

TEST (MasterReport, AWrittenMasterShowsItsFileFormatReadingsDevicesAndWhatWasSaid)
{
    BatchResult result = writtenResult();
    result.damage = damageOf (4, -0.42, "perceptible but not annoying");
    // The heading shows the name "Dense", not the target "curve4Dense". The Target line is put
    // together from two readings, Target and Ceiling, and the score of -0.42 appears without its
    // sign as 0.42.
    EXPECT_EQ (reportOf (result), "/music/song.wav -> Dense\n"
                                  "  File        /music/song (Dense).wav\n"
                                  "  Format      WAV 24-bit, 48000 Hz\n"
                                  "  Target      Dense, ceiling -1.0 dBTP\n"
                                  "  LUFS        -9.1 LUFS\n"
                                  "  TP          -1.0 dBTP\n"
                                  "  LRA         \u2014\n"
                                  "  PLR         8.1 dB\n"
                                  "  Gain        +6.2 dB\n"
                                  "  Devices     3/7; Glue: 2 dB; Limiter: -1.0 dBTP; Dither: 24-bit TPDF, as the file is written\n"
                                  "  Damage      0.42 perceptible but not annoying\n"
                                  "  Said        landed within 0.1 LU\n"
                                  "  Said        the ceiling held\n");
}

TEST (MasterReport, AResultWithoutAFileShowsItsNoteAndFailureOnly)
{
    BatchResult result = writtenResult();
    // The empty file is what makes the result count as not written. The master and its readings
    // are still set, and a precise result is added below, yet none of them may reach the report.
    result.file.clear();
    result.note = "saturation neutral";
    result.failure = "the source clips; louder would make its clipped peaks louder";
    result.precise = cli::PreciseResult {};
    EXPECT_EQ (reportOf (result), "/music/song.wav -> Dense\n"
                                  "  Note        saturation neutral\n"
                                  "  Failed      the source clips; louder would make its clipped peaks louder\n");
}

TEST (MasterReport, TheDamageNumberIsMinusTheOdgWithinZeroToFour)
{
    // The number is the negated ODG held within 0 to 4: -4.7 becomes 4.7 and is cut to 4.00, while
    // 0.2 becomes -0.2 and is raised to 0.00. Without a score, or with NaN, the words stand alone,
    // and empty words turn into a dash.
    const struct
    {
        const char* name;
        brimvale::DamageResult damage;
        const char* expected;
    } cases[] = {
        { "worse than the scale", damageOf (1, -4.7, "very annoying"), "4.00 very annoying" },
        { "better than the scale", damageOf (5, 0.2, "imperceptible"), "0.00 imperceptible" },
        { "not graded", damageOf (0, std::nullopt, "\u2014"), "\u2014" },
        { "graded without an ODG", damageOf (3, std::nullopt, "annoying"), "annoying" },
        { "an ODG that is no number", damageOf (3, std::nan (""), "annoying"), "annoying" },
        { "no words", damageOf (0, std::nullopt, ""), "\u2014" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cli::damageText (c.damage), c.expected) << c.name;
}

TEST (MasterReport, ThePreciseBlockShowsTheFitAndItsSteps)
{
    brimvale::FitPoint kept { -2.5, -10.25, 0.3104, 0.12, 0.2, true, 0 };
    brimvale::FitPoint top { -1.0, -9.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::quiet_NaN(), false, 2 };
    // Drive and loudness have two decimals, the three values after them have three, so 0.3104
    // prints as 0.310. In the next line the NaN fields print as a lone dash.
    const std::string keptLine = "  Fit step    drive=-2.50 lufs=-10.25 damage=0.310 price=0.120 threshold=0.200 passed=yes made=0 kept=yes\n";
    const std::string topLine = "  Fit step    drive=-1.00 lufs=-9.50 damage=- price=- threshold=- passed=no made=2 kept=no\n";
    const std::string head = "\n/music/song.wav -> Dense, precise\n";

    cli::PreciseResult steppedBack;
    steppedBack.outcome = 0;
    steppedBack.steps = { kept, top };
    // An index into steps, not a copy of one: 0 marks the first step as kept=yes, and the second
    // gets kept=no.
    steppedBack.chosen = 0;
    steppedBack.file = "/music/song (Dense, precise).wav";
    steppedBack.format = "WAV 24-bit, 48000 Hz";
    steppedBack.master = writtenResult().master;
    steppedBack.damage = damageOf (5, -0.05, "imperceptible");

    // Copied once format, master and damage are filled in, so the missing file is the sole
    // difference. That alone replaces those lines with a Failed line, while the steps are still
    // printed.
    cli::PreciseResult unwritten = steppedBack;
    unwritten.file.clear();

    // There is no file here either, but no Failed line is expected: the stepped-back outcome is
    // the one that reports a missing file.
    cli::PreciseResult gentle;
    gentle.outcome = 1;
    gentle.steps = { kept };
    gentle.chosen = 0;

    const struct
    {
        const char* name;
        cli::PreciseResult precise;
        std::string expected;
    } cases[] = {
        { "stepped back and written", steppedBack,
          head + "  Fit         Stepped back to a more careful master, before the steep break in damage per LU\n"
                 "  File        /music/song (Dense, precise).wav\n"
                 "  Format      WAV 24-bit, 48000 Hz\n"
                 "  LUFS        -9.1 LUFS\n"
                 "  TP          -1.0 dBTP\n"
                 "  Damage      0.05 imperceptible\n"
              + keptLine + topLine },
        { "stepped back, not written", unwritten,
          head + "  Fit         Stepped back to a more careful master, before the steep break in damage per LU\n"
                 "  Failed      no master was made\n"
              + keptLine + topLine },
        { "already gentle", gentle, head + "  Fit         This master is already as gentle as it needs to be\n" + keptLine },
        { "nothing found", cli::PreciseResult {}, head + "  Fit         No more careful master was found\n" },
    };
    // The precise block must leave the main report unchanged, so one printout serves as the prefix
    // of the four cases.
    const std::string main = reportOf (writtenResult());
    for (const auto& c : cases)
    {
        BatchResult result = writtenResult();
        result.precise = c.precise;
        EXPECT_EQ (reportOf (result), main + c.expected) << c.name;
    }
}

TEST (MasterReport, ANoteLookupTakesTheFirstOfItsTitle)
{
    const std::vector<vantrel::session::HelpNote> readings { { "Devices", "2/7", "", 3 }, { "Devices", "5/7", "a\nb", 3 } };
    EXPECT_EQ (cli::noteText ("Devices", readings), "2/7");
    // The first entry wins even though its detail is empty; the lookup must not go on to the
    // second entry and return its lines a and b.
    EXPECT_TRUE (cli::noteLines ("Devices", readings).empty());
    EXPECT_EQ (cli::noteText ("Target", readings), "\u2014");
}
