#pragma once

#include "core/numeric/ResamplerPlan.h"

#include <vector>

namespace vantrel::session
{
/** The modified Bessel function I0 by its power series, with the number of terms it took. */
struct BesselSum
{
    double value = 1.0;
    int terms = 0;
};

/** I0(x) by its power series, summed until a term falls below 1e-18 of the sum or after 199
    terms: the rate converter's window, which needs more digits than the oversamplers'
    `besselI0`. */
BesselSum converterBesselSum (double x) noexcept;

/** The value of `converterBesselSum`. */
double converterBesselI0 (double x) noexcept;

/** Kaiser's beta for a stopband attenuation in dB: 0 below 21 dB (a rectangular window). */
double kaiserBeta (double attenuationDb) noexcept;

/** One stage's Kaiser-windowed sinc filter of 2 K L + 1 taps at the upsampled rate, cut off
    midway between the stage's passband and stopband, scaled to a DC gain of L and stored phase
    by phase: L rows of the stage's padded taps, zero where a row runs past the prototype. */
std::vector<double> designKaiserPolyphase (const ResamplerStage& stage, double attenuationDb);
} // namespace vantrel::session
