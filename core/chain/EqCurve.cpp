/*
 * Turns equaliser bands into filter sections and evaluates their combined level over frequency.
 * Bands that are on append sections to one fixed array with a running count, and a curve point is
 * the sum of those sections' levels in dB. The loss and corner functions use the same high-pass
 * design and level sum, so their answers agree with a drawn curve.
 */
#include "core/chain/EqCurve.h"

#include "core/chain/EqDesigns.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;

using Sections = std::array<eqcurve::Section, eqCurveSectionCapacity>;

// The upper limit is applied last, so it wins if the two cross. At 48 kHz a corner stays within 10
// to 23520 Hz.
double clampedCorner (double hz, double fs) noexcept
{
    return std::min (std::max (hz, 10.0), 0.49 * fs);
}

/** The level in dB of a cascade at hz, each section floored at -240 dB. */
double levelAt (const eqcurve::Section* sections, int count, double hz, double fs) noexcept
{
    const double omega = 2.0 * pi * hz / fs;
    double db = 0.0;
    // Adding decibels multiplies the powers of sections in series. The floor keeps a zero of the
    // response, such as a high-pass at DC, from reaching the logarithm. With no sections the level
    // is 0 dB.
    for (int i = 0; i < count; ++i)
        db += 10.0 * portableLog10 (std::max (eqcurve::powerAt (sections[i], omega), 1e-24));
    return db;
}

/** Appends the band's sections from slot 0; false when the band has no curve design or its
    sections do not fit. Bands of a type above the tilt are skipped. */
bool appendBand (const BandSettings& band, double fs, Sections& sections, int& count) noexcept
{
    if (band.on == 0 || band.type < bandType::bell || band.type > bandType::tilt)
        return true;

    // Drawn as the band runs: its slot normalised to the ranges the band bank applies.
    const auto& slot = band.slots[0];
    const double hz = clampedCorner (std::isfinite (slot.hz) ? slot.hz : 1000.0, fs);
    const double q = std::isfinite (slot.q) ? std::clamp (slot.q, 0.05, 40.0) : 1.0;
    const double gainDb = std::isfinite (slot.gainDb) ? std::clamp (slot.gainDb, -30.0, 30.0) : 0.0;
    const double gain = portableExp10 (gainDb / 20.0);
    const auto room = static_cast<int> (sections.size()) - count;
    const auto add = [&] (const eqcurve::Section& s)
    {
        if (count >= static_cast<int> (sections.size()))
            return false;
        sections[static_cast<std::size_t> (count++)] = s;
        return true;
    };

    switch (band.type)
    {
        case bandType::bell: return add (eqcurve::designPeak (hz, fs, q, gain));
        case bandType::lowShelf: return add (eqcurve::designShelf (hz, fs, gain, q, false));
        case bandType::highShelf: return add (eqcurve::designShelf (hz, fs, gain, q, true));
        case bandType::highPass:
        {
            // The design reports what it needs, not what it wrote, so count advances by at most
            // the room left. With 6 slots free, a 96 dB slope needs 8: six are kept, and the band
            // reports false.
            const int needed = eqcurve::designHighPass (hz, slot.slope, fs, std::span (sections).subspan (static_cast<std::size_t> (count)));
            count += std::min (needed, room);
            return needed <= room;
        }
        case bandType::tilt:
        {
            // The low end moves by the opposite gain: +6 dB gives -6 dB below and +6 dB above.
            // With second-order shelves the halves, -3 and +3 dB, cancel at hz.
            const double down = portableExp10 (-gainDb / 20.0);
            if (slot.slope == 6)
                return add (eqcurve::firstOrderLowShelf (hz, fs, down)) && add (eqcurve::firstOrderHighShelf (hz, fs, gain));
            return add (eqcurve::secondOrderLowShelf (hz, fs, down)) && add (eqcurve::secondOrderHighShelf (hz, fs, gain));
        }
        default:
            // Low-pass, band-pass, notch and all-pass run only as state-variable filters.
            return false;
    }
}
} // namespace

bool eqCurve (std::span<const BandSettings> bands, double sampleRate, std::span<CurvePoint> points) noexcept
{
    const double top = std::min (0.49 * sampleRate, 20000.0);
    // The negated comparison also catches a NaN rate. An infinite rate would pass it with top at
    // 20000, hence the second test.
    if (! (top > 20.0) || ! std::isfinite (sampleRate))
    {
        for (auto& p : points)
            p = { portable::quietNaN(), portable::quietNaN() };
        return false;
    }

    Sections sections;
    int count = 0;
    bool complete = true;
    // appendBand stands first in the && so that bands after a failed one are still drawn.
    for (const auto& band : bands)
        complete = appendBand (band, sampleRate, sections, count) && complete;

    const double span = portableLog2 (top / 20.0);
    const auto n = points.size();
    for (std::size_t j = 0; j < n; ++j)
    {
        // The last point lands on top; a single point would divide by zero, so it is set to 20 Hz.
        const double hz = n < 2 ? 20.0 : 20.0 * portableExp2 (static_cast<double> (j) * span / static_cast<double> (n - 1));
        points[j] = { hz, levelAt (sections.data(), count, hz, sampleRate) };
    }
    return complete;
}

double highPassLossAt (double cornerHz, std::int32_t slope, double sampleRate, double frequencyHz) noexcept
{
    Sections sections;
    const int needed = eqcurve::designHighPass (clampedCorner (cornerHz, sampleRate), slope, sampleRate, sections);
    // The array holds 16 sections, so a slope of 192 still fits and 198, which needs 17, gives
    // NaN.
    if (needed > static_cast<int> (sections.size()))
        return portable::quietNaN();
    return -levelAt (sections.data(), needed, frequencyHz, sampleRate);
}

double highPassCornerFor (double frequencyHz, double maxLossDb, std::int32_t slope, double sampleRate) noexcept
{
    double lo = 10.0;
    double hi = std::max (std::min (frequencyHz, 0.49 * sampleRate), 10.0);
    if (highPassLossAt (lo, slope, sampleRate, frequencyHz) >= maxLossDb)
        return lo;

    // The loss at lo stays below the limit throughout, which is why lo is the result; this relies
    // on loss growing with the corner. The loop ends when no double lies between lo and hi. A NaN
    // loss fails the comparison and pulls hi down, so a slope too steep to design ends at 10.
    for (int i = 0; i < 200; ++i)
    {
        const double mid = lo + (hi - lo) / 2.0;
        if (! (lo < mid && mid < hi))
            break;
        if (highPassLossAt (mid, slope, sampleRate, frequencyHz) < maxLossDb)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}
} // namespace vantrel::session
