#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/messages/HelpNote.h"
#include "core/messages/MasterLog.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace tamblet::brimvale
{
/** One row of the measurements table: label, value, help (`detail`) and kind, as a master's
    result and its damage reading keep them. */
using ReadingRow = vantrel::session::HelpNote;

/** The words keys of the row kinds 1 ("Target") to 21 ("Pumping"), in kind order. */
inline constexpr std::array<const char*, 21> readingWordsKeys {
    "readingTarget",       "readingCeiling",      "readingDevices",         "readingFormat",
    "readingIntegrated",   "readingTruePeak",     "readingLra",             "readingPlr",
    "readingGain",         "readingShape",        "readingLimiter",         "readingImpact",
    "readingDamage",       "readingShortTermMax", "readingMomentaryMax",    "readingCurveLimiter",
    "readingCurveCut",     "readingCurveGlue",    "readingCurveSaturation", "readingCurveStop",
    "readingPumping",
};

/** The row's label in the current language for the kinds 1 to 21; the row's own label for any
    other kind. */
juce::String rowLabel (const ReadingRow& row);

/** A reading with one decimal, a blank and the unit, the minus sign U+2212 only below -0.05 (so
    -0.04 LU reads "0.0 LU"); "n/a" in the current language when absent. */
juce::String readingValue (std::optional<double> value, const char* unit);

/** "44.1 kHz · 24-bit · stereo": the rate, then the depth when above 0 ("32-bit float" when
    `isFloat`), then the channels in words. */
juce::String formatDescription (double sampleRate, int bits, bool isFloat, int channels);

/** The original's seven rows: integrated loudness, true peak, loudness range, PLR, the short-term
    and momentary maxima and the format, each with its help text and an empty label. */
std::vector<ReadingRow> reportRows (const LoudnessReport& report);

/** A log line as the drawer lists it: its time as m:ss.d, a blank and its text. The time is
    rounded to tenths before it is split into minutes, so 59.96 s reads 1:00.0. */
juce::String logLineText (const vantrel::session::LogLine& line);
} // namespace tamblet::brimvale
