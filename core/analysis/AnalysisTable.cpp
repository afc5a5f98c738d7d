/*
 * Checks requests for analysis tables, tells their row width and source item, and computes the one
 * table made here, the dither noise floor. A request passes checkTableRequest first, which uses
 * isMasterTable to choose between the rules for a master and those for the source. ditherFloorRows
 * then relies on the positive, ordered frequency range that this check demands for its kind. The
 * functions share no mutable state, and kinds out of range stop the program in the lookups but
 * give a status in the check.
 */
#include "core/analysis/AnalysisTable.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace vantrel::session
{
namespace
{
// Must stay equal to the highest AnalysisTableKind, because it sizes the column table and bounds
// the request check.
constexpr std::uint8_t lastKind = 14;
constexpr double pi = 3.141592653589793;
// Row statuses are measurement reasons: 3 a point the table cannot have, 7 no signal to show.
constexpr double rowUnsupported = 3.0;
constexpr double rowNoSignal = 7.0;

// The first coefficient belongs to a delay of one sample, the second to two samples, and so on.
constexpr std::array<double, 2> twoTapShaper { 1.5, -0.5 };
constexpr std::array<double, 9> nineTapShaper { 2.412, -3.37, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 };

bool isSourceKind (std::uint8_t kind) noexcept
{
    return kind <= 6 || kind == lastKind;
}

bool wholeSource (const AnalysisTableRequest& r, const TableSourceFormat& source) noexcept
{
    return r.start == 0 && r.end == source.frames;
}

void appendRow (std::vector<double>& rows, double hz, double value, double status)
{
    rows.insert (rows.end(), { hz, value, status });
}
} // namespace

std::uint32_t tableColumns (AnalysisTableKind kind) noexcept
{
    // Indexed by the kind's number, so the order must follow the enum. Kind 11, the master record,
    // has no rows and therefore 0 columns.
    constexpr std::array<std::uint32_t, lastKind + 1> columns { 13, 3, 3, 3, 3, 6, 6, 7, 7, 7, 13, 0, 7, 7, 3 };
    const auto k = static_cast<std::uint8_t> (kind);
    if (k > lastKind)
        tuningTrap();
    return columns[k];
}

AnalysisKind tableItemKind (AnalysisTableKind kind) noexcept
{
    constexpr std::array<AnalysisKind, 7> items { AnalysisKind::waveform, AnalysisKind::lowEnd120, AnalysisKind::lowEnd120,
                                                  AnalysisKind::loudness, AnalysisKind::loudness, AnalysisKind::clipRuns,
                                                  AnalysisKind::stereo };
    const auto k = static_cast<std::uint8_t> (kind);
    if (k > 6)
        tuningTrap();
    return items[k];
}

bool isMasterTable (const AnalysisTableRequest& request) noexcept
{
    const auto k = static_cast<std::uint8_t> (request.kind);
    return (k >= 7 && k <= 13) || ((k == 3 || k == 4) && request.master != 0);
}

// The first failing test decides the status, so the order is visible to callers: a request with
// both a stale key and a bad point count reports the key.
std::uint8_t checkTableRequest (const AnalysisTableRequest& r, const TableSourceFormat& source) noexcept
{
    using namespace tableStatus;
    const auto kind = static_cast<std::uint8_t> (r.kind);
    if (kind > lastKind || r.selector > 1)
        return badRequest;
    // Tested for every kind, even those that do not read these fields. The negated comparison
    // refuses a NaN crossover as well.
    if (! (r.crossover == 120.0 || r.crossover == 150.0) || ! std::isfinite (r.lowest) || ! std::isfinite (r.highest))
        return badRequest;
    if (isSourceKind (kind) && r.master != 0 && kind != 3 && kind != 4)
        return badRequest;

    // Master tables return from this branch without their span or key being compared with the
    // source; the master record is accepted before the point count is looked at.
    if (isMasterTable (r))
    {
        if (r.key == 0 || r.master == 0)
            return badRequest;
        if (r.kind == AnalysisTableKind::masterRecord)
            return ready;
        return r.points >= 1 && r.points <= tablePointLimit ? ready : badPoints;
    }

    if (r.key == 0 || r.key != source.sourceKey)
        return keyMismatch;
    if (r.points < 1 || r.points > tablePointLimit)
        return badPoints;
    // Comes before the empty-span test, so an empty span beyond the last frame is out of bounds,
    // while one exactly at the end is empty.
    if (r.end < r.start || r.end > source.frames)
        return outOfBounds;
    if (r.start == r.end)
        return emptySpan;
    if (r.kind == AnalysisTableKind::lowEndLevels || r.kind == AnalysisTableKind::lowEndSideShare)
    {
        const double nyquist = static_cast<double> (source.rate) / 2.0;
        if (! wholeSource (r, source) || ! (r.lowest >= 0.0 && r.lowest <= r.highest && r.highest <= nyquist))
            return outOfBounds;
    }
    if (r.kind == AnalysisTableKind::ditherFloor)
    {
        // The lowest frequency must be above 0 because the rows are spaced by its logarithm. No
        // upper limit applies here, as rows above half the output rate are marked one by one.
        if (! wholeSource (r, source) || ! (r.lowest > 0.0) || r.lowest > r.highest)
            return outOfBounds;
    }
    return ready;
}

std::vector<double> ditherFloorRows (const DitherFloorSettings& s, std::uint32_t points, double lowest, double highest) noexcept
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::uint32_t n = std::min (points, tablePointLimit);
    std::vector<double> rows;
    rows.reserve (static_cast<std::size_t> (n) * 3);

    // Frequencies evenly spaced on a log2 axis, both ends exact and the others kept inside them.
    const double l0 = portableLog2 (lowest);
    const double l1 = portableLog2 (highest);
    auto frequency = [&] (std::uint32_t i)
    {
        // A single point takes the lowest frequency, which also keeps n - 1 from being a zero
        // divisor below.
        if (i == 0 || n == 1)
            return lowest;
        if (i == n - 1)
            return highest;
        // Five points from 20 to 320 Hz span 4 octaves and land on 20, 40, 80, 160 and 320. The
        // clamp removes rounding that would step past an end.
        const double v = portableExp2 (l0 + (l1 - l0) * static_cast<double> (i) / static_cast<double> (n - 1));
        return std::clamp (v, std::min (lowest, highest), std::max (lowest, highest));
    };

    if (s.bits <= 0 || s.bits >= 32)
    {
        for (std::uint32_t i = 0; i < n; ++i)
            appendRow (rows, frequency (i), nan, rowNoSignal);
        return rows;
    }

    // The step for full scale ±1: 16 bits give 2^-15.
    const double lsb = portableExp2 (-static_cast<double> (s.bits - 1));
    // TPDF dither adds twice the rounding noise's power: one LSB squared over 4 against over 12.
    const double power = s.ditherOn ? lsb * lsb / 4.0 : lsb * lsb / 12.0;
    // Stays empty without dither or shaping; both sums below are then 0 and the floor is flat.
    std::span<const double> taps;
    if (s.ditherOn && s.shaping == 1)
        taps = twoTapShaper;
    else if (s.ditherOn && s.shaping == 2)
        taps = nineTapShaper;
    // The 0 only avoids dividing by an unusable rate; the loop marks such rows unsupported before
    // the scale is read.
    const double scale = s.outputRate > 0.0 ? s.sourceRate * power / (s.outputRate * 16384.0) : 0.0;

    for (std::uint32_t i = 0; i < n; ++i)
    {
        const double v = frequency (i);
        if (! (s.outputRate > 0.0) || v > s.outputRate / 2.0)
        {
            appendRow (rows, v, nan, rowUnsupported);
            continue;
        }
        const double w = 2.0 * pi * v / s.outputRate;
        double sine = 0.0;
        double cosine = 0.0;
        for (std::size_t j = 0; j < taps.size(); ++j)
        {
            sine += taps[j] * portableSin (static_cast<double> (j + 1) * w);
            cosine += taps[j] * portableCos (static_cast<double> (j + 1) * w);
        }
        // Squared magnitude of 1 minus the taps' response. For the two-tap shaper at half the
        // output rate the cosine sum is -1.5 - 0.5 = -2 and the sine sum about 0, so the factor is
        // 9, about 9.5 dB.
        const double density = scale * (sine * sine + (1.0 - cosine) * (1.0 - cosine));
        // Keeps zero and NaN densities away from the logarithm.
        if (density > 0.0)
            appendRow (rows, v, 10.0 * portableLog10 (density), 0.0);
        else
            appendRow (rows, v, nan, rowNoSignal);
    }
    return rows;
}
} // namespace vantrel::session
