/*
 * Turns band settings into working detector values: band-pass coefficients, attack and release
 * smoothing, and the gain computer's range, knee and threshold. BandDetector::update drives this
 * and calls dynamicTimes, which first repairs its timing profile through normaliseTiming. The
 * detector remembers the settings it was last set up for, so an update that changes none of them
 * skips the costly parts. fastLevelDb stands apart as a cheap level conversion.
 */
#include "core/engine/BandDetector.h"

#include "core/engine/FilterDesign.h"
#include "core/engine/SmoothingCoefficient.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double pi = 3.141592653589793;

double orDefault (double v, double fallback) noexcept { return std::isfinite (v) ? v : fallback; }

/** Equal enough for a set-up to stand: both finite and within max(1, |next|) x 1e-9. */
bool same (double was, double next) noexcept
{
    // At 1000 Hz the tolerance is 1e-6 Hz. A value that is not finite never matches, so such a
    // setting is set up again on each update.
    return std::isfinite (was) && std::isfinite (next) && std::fabs (next - was) <= std::max (1.0, std::fabs (next)) * 1e-9;
}
} // namespace

DetectorTiming normaliseTiming (const DetectorTiming& t) noexcept
{
    const DetectorTiming d;
    DetectorTiming n;
    n.cycles = std::max (0.0, orDefault (t.cycles, d.cycles));
    n.ringShare = std::max (0.0, orDefault (t.ringShare, d.ringShare));
    n.shareRange = std::max (0.0, orDefault (t.shareRange, d.shareRange));
    n.releaseRatio = std::max (1.0, orDefault (t.releaseRatio, d.releaseRatio));
    // Inner bounds are settled before the outer ones that depend on them. This keeps lower limits
    // at or below upper ones, which std::clamp requires here and in dynamicTimes.
    n.attackLowMs = std::max (0.001, orDefault (t.attackLowMs, d.attackLowMs));
    n.attackHighMs = std::max (n.attackLowMs, orDefault (t.attackHighMs, d.attackHighMs));
    n.releaseLowMs = std::max (0.001, orDefault (t.releaseLowMs, d.releaseLowMs));
    n.releaseHighMs = std::max (n.releaseLowMs, orDefault (t.releaseHighMs, d.releaseHighMs));
    n.attackMinMs = std::clamp (orDefault (t.attackMinMs, d.attackMinMs), 0.001, n.attackLowMs);
    n.attackMaxMs = std::max (n.attackHighMs, orDefault (t.attackMaxMs, d.attackMaxMs));
    n.releaseMinMs = std::clamp (orDefault (t.releaseMinMs, d.releaseMinMs), 0.001, n.releaseLowMs);
    n.releaseMaxMs = std::max (n.releaseHighMs, orDefault (t.releaseMaxMs, d.releaseMaxMs));
    return n;
}

DetectorTimes dynamicTimes (double fs, double f, double q, double attackShare, double releaseShare, const DetectorTiming& timing) noexcept
{
    const DetectorTiming t = normaliseTiming (timing);
    const double rate = std::isfinite (fs) && fs > 0.0 ? fs : 48000.0;
    // The inner max keeps the upper limit from falling below 1 Hz at very low rates, where
    // std::clamp would get crossed bounds.
    const double hz = std::clamp (orDefault (f, 1000.0), 1.0, std::max (1.0, 0.49 * rate));
    const double qq = std::clamp (orDefault (q, 1.0), 0.05, 100.0);

    // The band-pass's rise time from 10 % to 90 % (ln 9 time constants) and its time constant.
    constexpr double ln9 = 2.1972245773362196;
    const double sine = std::sin (2.0 * pi * hz / rate);
    // In ms. The factor is 2000 x ln 9, so tau comes out as 2000 q / (rate x sine), about 0.32 ms
    // for 1 kHz and q 1 at 48 kHz. The fixed value covers a sine that is zero or negative.
    const double rise = sine > 1e-12 ? qq * 4394.449154672439 / (rate * sine) : 1000.0;
    const double tau = rise / ln9;

    // With the default profile, 1 kHz and q 1 give max(2.5, 0.11) = 2.5 ms; the ring term takes
    // over only above a q of about 22. The release base is then 7.5 ms, raised to its lower bound
    // of 12.
    const double attackBase = std::clamp (std::max (t.cycles * 1000.0 / hz, t.ringShare * tau), t.attackLowMs, t.attackHighMs);
    const double releaseBase = std::clamp (t.releaseRatio * attackBase, t.releaseLowMs, t.releaseHighMs);
    const double a = std::clamp (orDefault (attackShare, 0.5), 0.0, 1.0);
    const double r = std::clamp (orDefault (releaseShare, 0.5), 0.0, 1.0);
    DetectorTimes out;
    // With a share range of 4, a share of 0.5 leaves the base as it is, 1 multiplies it by 4 and 0
    // divides it by 4.
    out.attackMs = std::clamp (attackBase * std::exp2 ((a - 0.5) * t.shareRange), t.attackMinMs, t.attackMaxMs);
    out.releaseMs = std::max (out.attackMs, std::clamp (releaseBase * std::exp2 ((r - 0.5) * t.shareRange), t.releaseMinMs, t.releaseMaxMs));
    return out;
}

float fastLevelDb (float level) noexcept
{
    // Splits the float into a power of two and a mantissa from 1 up to 2. A level of 2 gives
    // exponent 1 and j = 0, hence 6.02 dB. A level of 0 reads as exponent -127, about -764.6 dB,
    // not minus infinity.
    const auto bits = std::bit_cast<std::uint32_t> (level);
    const int exponent = static_cast<int> ((bits >> 23) & 0xffu);
    const float mantissa = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f800000u);
    const float j = (mantissa - 1.0f) / (mantissa + 1.0f);
    const float j2 = j * j;
    // The logarithm's series in j, cut after the seventh power; j stays below 1/3, so the dropped
    // terms are small.
    const float ln = 2.0f * j * (1.0f + j2 * (1.0f / 3.0f + j2 * (1.0f / 5.0f + j2 / 7.0f)))
                     + static_cast<float> (exponent - 127) * 0.6931472f;
    return ln * 8.685889f;
}

void BandDetector::update (const BandSettings& band, int slot) noexcept
{
    const BandSlot& s = band.slots[static_cast<size_t> (std::clamp (slot, 0, bandSlotCount - 1))];
    const double fs = sampleRate;
    // The raw settings are compared, not the clamped ones. The sample rate is not part of the
    // test, so a new rate alone does not rebuild the band-pass.
    const bool filterChanged = ! same (setupHz, s.hz) || ! same (setupQ, s.q);
    const bool sharesChanged = ! same (setupAttack, band.attack) || ! same (setupRelease, band.release);
    const double hz = clampBandFrequency (fs, s.hz);
    const double q = clampBandQ (s.q);
    if (filterChanged)
    {
        // The tangent pre-warps the frequency for the digital filter; the 0.49 limit keeps it
        // clear of the pole at half the rate.
        const double g = std::tan (pi * std::min (0.49 * fs, std::max (1.0, hz)) / fs);
        const double k = 1.0 / std::max (0.001, q);
        bandPass.a1 = 1.0 / (1.0 + g * (g + k));
        bandPass.a2 = g * bandPass.a1;
        bandPass.a3 = g * bandPass.a2;
        bandPass.m0 = 0.0;
        // Weighting the band output by k keeps the gain at the centre frequency at 1 whatever the
        // q.
        bandPass.m1 = k;
        bandPass.m2 = 0.0;
        windowFrames = static_cast<std::int32_t> (std::lround (windowMs * 0.001 * fs));
    }
    // Frequency and q also shape the gain times, so a filter change renews them even when the
    // shares stand still.
    if (filterChanged || sharesChanged)
    {
        const DetectorTimes times = dynamicTimes (fs, hz, q, band.attack, band.release);
        attackMs = times.attackMs;
        releaseMs = times.releaseMs;
        attack = smoothingCoefficient (gainRate, attackMs);
        release = smoothingCoefficient (gainRate, releaseMs);
        setupAttack = band.attack;
        setupRelease = band.release;
    }
    if (filterChanged)
    {
        setupHz = s.hz;
        setupQ = s.q;
    }
    const double range = std::isfinite (band.depthDb) ? std::min (std::fabs (band.depthDb), 30.0) : 0.0;
    computer.rangeDb = range;
    // A depth of -2 dB gives range 2, knee 3 and margin 4.5; from a depth of 4 dB on, the knee
    // stays at 6 and the margin at 6.
    computer.kneeDb = std::min (1.5 * range, 6.0);
    marginDb = computer.kneeDb * 0.5 + 3.0;
    computer.thresholdDb = band.autoThreshold != 0 ? 0.0 : (std::isfinite (band.thresholdDb) ? std::clamp (band.thresholdDb, -120.0, 24.0) : -24.0);
}

// The level follower and holdFrames also keep their values.
void BandDetector::reset() noexcept
{
    envelope = 0.0f;
    gainDb = 0.0f;
    lastGainDb = 0.0;
    running = 0;
    for (int c = 0; c < 16; ++c)
        bandPass.ic1eq[c] = bandPass.ic2eq[c] = 0.0f;
}
} // namespace vantrel::session
