#pragma once

#include "core/engine/BiquadSection.h"

#include <cstdint>

namespace vantrel::session
{
// The chain's filter designs. The analogue prototype's poles are mapped exactly into the z-plane
// (impulse-invariant matched poles) and the numerator is solved so that the digital magnitude
// equals the analogue one at DC, at Nyquist and at one more frequency. They use the platform's
// elementary functions, so coefficients may differ in the last bits from another machine's; the
// equaliser curve's portable designs are eqcurve's.
//
// Every design takes the frequency f and the sample rate fs in Hz; w0 is 2 pi f / fs.

/** What `designFilter` reads of one filter slot of a band processor. */
struct FilterSlotParams
{
    FilterKind kind = FilterKind::bell;
    std::uint8_t singleSection = 0;  ///< one matched section even where a cascade would be designed
    double frequencyHz = 1000.0;
    double q = 1.0;
    double gainDb = 0.0;
    std::int32_t slope = 12;         ///< dB per octave
};

/** The denominator of a matched pole pair. */
struct MatchedPoles
{
    double a1 = 0.0, a2 = 0.0;
};

/** The five values the two-point shelf match gives: P0..P4. */
struct ShelfPoints
{
    double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
};

/** The analogue resonator's poles at w0 with this Q, mapped by z = exp(s T). */
MatchedPoles matchedPoles (double w0, double q) noexcept;

/** A band-pass section of unity gain at f and zero gain at DC. */
BiquadSection matchedBandPass (double f, double fs, double q) noexcept;

/** A second-order high-pass of this Q. */
BiquadSection matchedHighPass (double f, double fs, double q) noexcept;

/** A second-order low-pass of this Q. */
BiquadSection matchedLowPass (double f, double fs, double q) noexcept;

/** A notch: zeros on the unit circle at f, unity gain at DC. */
BiquadSection matchedNotch (double f, double fs, double q) noexcept;

/** A bell of linear gain g at f and 1 at DC; a cut (0 < g < 1) is the exact inverse of the
    boost by 1 / g. */
BiquadSection matchedBell (double f, double fs, double q, double g) noexcept;

/** An all-pass with the matched poles. */
BiquadSection matchedAllPass (double f, double fs, double q) noexcept;

/** A first-order shelf of gain c at DC whose midpoint is f; towards Nyquist it has the
    analogue shelf's magnitude there. */
BiquadSection firstOrderLowShelf (double f, double fs, double c) noexcept;

/** The match values of the two-point shelf at x = 2 f / fs for the gain g towards Nyquist. */
ShelfPoints shelfMatchPoints (double x, double g) noexcept;

/** A second-order shelf: 1 at DC, gain g towards Nyquist. A gain within 1e-6 of 1 is designed
    as 1.00001, where the match stays solvable. */
BiquadSection matchedHighShelf (double f, double fs, double g) noexcept;

/** A second-order shelf: gain g at DC, 1 towards Nyquist. */
BiquadSection matchedLowShelf (double f, double fs, double g) noexcept;

/** A low shelf (high false: g at DC) or a high shelf (high true: g towards Nyquist) of this Q,
    falling back to the two-point shelf when the matched design strays from the analogue
    shelf's range. */
BiquadSection matchedShelf (double f, double fs, double g, double q, bool high) noexcept;

/** A Butterworth band-pass of prototype order n (at most 8) through the bilinear map with
    prewarped edges, unity gain at f, into out (room for 8). Returns the sections written. */
int butterworthBandPass (double f, double fs, double q, int n, BiquadSection* out) noexcept;

/** A Butterworth band-stop of prototype order n (at most 8) through the matched map, corrected
    towards the analogue magnitude at Nyquist without overshooting 1.0006; unity gain at DC.
    Writes into out (room for 8) and returns the sections written. */
int butterworthBandStop (double f, double fs, double q, int n, BiquadSection* out) noexcept;

/** The cascade of one filter slot: at most eight sections. Non-finite values take 1000 Hz, Q 1
    and 0 dB; the frequency is then limited to 10 Hz .. 0.49 fs, Q to 0.05 .. 40 and the gain to
    -30 .. 30 dB. A sample rate that is not finite and positive gives the identity. */
SectionCascade designFilter (const FilterSlotParams& params, double fs) noexcept;

/** A band's frequency for a rate: fs that is not finite and positive becomes 48000, a
    non-finite f 1000; f is limited to 10 .. 0.49 fs, the upper limit winning. */
double clampBandFrequency (double fs, double f) noexcept;

/** A band's Q: non-finite becomes 1, then limited to 0.05 .. 40. */
double clampBandQ (double q) noexcept;
} // namespace vantrel::session
