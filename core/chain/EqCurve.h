#pragma once

#include "core/chain/BandSettings.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** One point of an equaliser curve: a frequency and the level there. */
struct CurvePoint
{
    double hz = 0.0;
    double db = 0.0;
};

/** Sections a curve holds at most: 8 for a 96 dB/octave high-pass, 2 for the tilt, 1 for the
    low shelf and 1 for each of the named bands leave room to spare. */
inline constexpr int eqCurveSectionCapacity = 16;

/** Writes the magnitude response of the bands' slot 0 at points spaced evenly in octaves from
    20 Hz to min(0.49 fs, 20 kHz); one point lies at 20 Hz. Each band is drawn as the band bank
    runs it: frequency 10 Hz .. 0.49 fs, q 0.05..40 and gain ±30 dB, a value that is not
    finite taking the slot's default; bands that are off or of a type above the tilt add nothing. Computed with the
    core's portable maths, so a curve has the same bits on every machine. False when the curve
    leaves something out: a band of a shape the curve cannot draw (low-pass, band-pass, notch,
    all-pass), or sections beyond the capacity; the bands it could draw are still written. A
    sample rate too low for a 20 Hz start, or not finite, writes NaN points and gives false. */
bool eqCurve (std::span<const BandSettings> bands, double sampleRate, std::span<CurvePoint> points) noexcept;

/** The loss in dB (positive) at frequencyHz of the Butterworth high-pass of this slope whose
    corner, clamped to 10 Hz .. 0.49 fs, is cornerHz. 0 for a slope below 6; NaN for a slope
    too steep to design (beyond the curve's section capacity). */
double highPassLossAt (double cornerHz, std::int32_t slope, double sampleRate, double frequencyHz) noexcept;

/** The highest high-pass corner between 10 Hz and min(frequencyHz, 0.49 fs) whose loss at
    frequencyHz stays below maxLossDb, by bisection; 10 when even a 10 Hz corner loses that
    much or more. */
double highPassCornerFor (double frequencyHz, double maxLossDb, std::int32_t slope, double sampleRate) noexcept;
} // namespace vantrel::session
