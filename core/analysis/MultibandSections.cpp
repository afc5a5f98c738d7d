/*
 * Splits multichannel audio into four bands with chains of filter sections and keeps a peak and an
 * energy sum for each, plus a fifth pair for the unfiltered signal. designBandSplit sets up the
 * twelve sections; two paths then use them. multibandEnergy runs all bands and updates the
 * counters in the object itself. multibandShare runs a chosen set of bands, touches only their
 * states, sums and row columns, and returns the counters it reached, so several shares can cover
 * the same samples; takeMultibandShares then stores those counters once. Both paths skip a
 * warm-up, clean the states every 64 frames and close sections on the same frames.
 */
#include "core/analysis/MultibandSections.h"

#include "core/analysis/LinkwitzRileyCrossover.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
// The distance between channels in the work buffer of multibandEnergy: channel 2 starts at sample
// 8192. It is also the most frames one call can process, as more would run into the next channel.
constexpr std::int32_t workStride = 4096;
// The first 63 frames after a reset pass through the filters but are not measured.
constexpr std::int32_t warmUpSamples = 63;
constexpr std::int32_t flushInterval = 64;

// Adds one value to a band's peak and energy. A value that is not finite is counted and left out,
// because a single NaN would spoil the energy sum for the rest of the section.
void take (MultibandSections& m, int band, float value) noexcept
{
    if (! std::isfinite (value))
    {
        // The count stops at its maximum instead of wrapping to 0, which would look like no
        // failures.
        if (m.failures != std::numeric_limits<std::uint64_t>::max())
            ++m.failures;
        return;
    }
    const double v = value;
    const double magnitude = std::fabs (v);
    if (magnitude > m.peak[band])
        m.peak[band] = magnitude;
    m.energy[band] += v * v;
}
} // namespace

// Clears filter states, sums and counters and restarts the warm-up. The filter coefficients, the
// section length and the row buffers stay as they were set.
void MultibandSections::reset() noexcept
{
    for (auto& s : sections)
        for (int c = 0; c < 16; ++c)
            s.ic1eq[c] = s.ic2eq[c] = 0.0f;
    for (int b = 0; b < 5; ++b)
        peak[b] = energy[b] = 0.0;
    sectionValues = countedSamples = sectionSamples = 0;
    warmUp = 0;
    failures = 0;
    flushCountdown = 0;
    rowsStored = droppedRows = 0;
}

// Writes the current sums as one row and starts the next section. Without a buffer, or with a full
// one, the row is only counted as dropped; the sums are cleared either way, so a later section
// does not include this one.
void MultibandSections::closeSection() noexcept
{
    if (rows != nullptr && rowsStored < rowCapacity)
    {
        // Ten columns a row, peak then energy for bands 0 to 4: row 3 starts at 30 and its band 2
        // energy is at 35.
        double* row = rows + 10 * rowsStored;
        for (int b = 0; b < 5; ++b)
        {
            row[2 * b] = peak[b];
            row[2 * b + 1] = energy[b];
        }
        if (rowSamples != nullptr)
            rowSamples[rowsStored] = static_cast<double> (sectionValues);
        ++rowsStored;
    }
    else
    {
        ++droppedRows;
    }
    for (int b = 0; b < 5; ++b)
        peak[b] = energy[b] = 0.0;
    sectionValues = 0;
    sectionSamples = 0;
}

// Zeroes the states of one channel in all twelve sections and leaves the sums and counters alone.
// A channel outside 0 to 15 is ignored.
void MultibandSections::clearChannel (int channel) noexcept
{
    if (channel < 0 || channel >= 16)
        return;
    for (auto& s : sections)
        s.ic1eq[channel] = s.ic2eq[channel] = 0.0f;
}

void designBandSplit (MultibandSections& split, double oversampledRate, std::int32_t channels,
                      const std::array<double, 3>& edgesHz) noexcept
{
    // Edge e fills sections 4e to 4e + 3 with its two low-pass and then its two high-pass
    // sections. Band 0 thus runs sections 0 and 1, band 1 runs 2 to 5 (above edge 0, below edge
    // 1), band 2 runs 6 to 9 and band 3 runs 10 and 11. The chains below depend on this order.
    for (int e = 0; e < 3; ++e)
    {
        LinkwitzRileyCrossover x;
        x.prepare (oversampledRate, channels);
        x.setFrequency (static_cast<float> (edgesHz[static_cast<std::size_t> (e)]));
        // Copies the whole section, states included, so designing the split also replaces the
        // states of a running filter.
        split.sections[4 * e] = x.low1;
        split.sections[4 * e + 1] = x.low2;
        split.sections[4 * e + 2] = x.high1;
        split.sections[4 * e + 3] = x.high2;
    }
}

namespace
{
// The most frames run through the filters before their band values are taken: one flush
// interval, so that a run never crosses a clean-up of the states.
constexpr std::int32_t runFrames = flushInterval;

// Runs frames `first` .. `first + length` of channel `k` through the twelve sections, the states
// held in locals over the run, and writes the four band values of each frame to
// `bands` [4 × (j × channels + k)] for the run's frame j.
void filterRun (SvfSection* s, const float* work, std::int32_t k, std::int32_t channels, std::int32_t first,
                std::int32_t length, float* bands) noexcept
{
    float u[12], v[12];
    for (int i = 0; i < 12; ++i)
    {
        u[i] = s[i].ic1eq[k];
        v[i] = s[i].ic2eq[k];
    }
    const float* in = work + static_cast<std::int64_t> (k) * workStride + first;
    for (std::int32_t j = 0; j < length; ++j)
    {
        float x = in[j];
        // A NaN or infinity let into the recursive filter would stay in its states and spoil the
        // samples after it, so it enters as 0.
        if (! std::isfinite (x))
            x = 0.0f;
        float* out = bands + 4 * (static_cast<std::int64_t> (j) * channels + k);
        // The innermost call runs first. Each of the four chains starts from the same input x, so
        // the bands do not feed each other.
        out[0] = svfStep (s[1], u[1], v[1], svfStep (s[0], u[0], v[0], x));
        out[1] = svfStep (s[5], u[5], v[5], svfStep (s[4], u[4], v[4], svfStep (s[3], u[3], v[3], svfStep (s[2], u[2], v[2], x))));
        out[2] = svfStep (s[9], u[9], v[9], svfStep (s[8], u[8], v[8], svfStep (s[7], u[7], v[7], svfStep (s[6], u[6], v[6], x))));
        out[3] = svfStep (s[11], u[11], v[11], svfStep (s[10], u[10], v[10], x));
    }
    for (int i = 0; i < 12; ++i)
    {
        s[i].ic1eq[k] = u[i];
        s[i].ic2eq[k] = v[i];
    }
}

// Two channels side by side, each lane of a pair one channel: every lane meets svfStep's
// operations in its order (element-wise sums, products and roundings are those of single
// values), with half the instructions.
typedef double Pair __attribute__ ((vector_size (16)));
// Used only to round a Pair to float precision and back.
typedef float FloatPair __attribute__ ((vector_size (8)));

// A working copy of one section for two channels. The states move on in here during a run and have
// to be written back to the section afterwards.
struct PairSection
{
    Pair a1, a2, a3, m0, m1, m2;
    Pair ic1, ic2; ///< float values, held as doubles
};

// Rounds both lanes to float and widens them again. The single-channel path keeps its states and
// outputs as floats, so without this rounding a channel's result would depend on whether it was
// run in a pair.
inline Pair toFloat (Pair x) noexcept
{
    return __builtin_convertvector (__builtin_convertvector (x, FloatPair), Pair);
}

/** Channels `k` and `k + 1` of a section as a pair: its coefficients in both lanes, each lane's
    states. */
inline PairSection pairSectionOf (const SvfSection& x, int k) noexcept
{
    PairSection p;
    p.a1 = Pair { x.a1, x.a1 };
    p.a2 = Pair { x.a2, x.a2 };
    p.a3 = Pair { x.a3, x.a3 };
    p.m0 = Pair { x.m0, x.m0 };
    p.m1 = Pair { x.m1, x.m1 };
    p.m2 = Pair { x.m2, x.m2 };
    // Reads channel k + 1 as well, so k must not be the last channel.
    p.ic1 = Pair { x.ic1eq[k], x.ic1eq[k + 1] };
    p.ic2 = Pair { x.ic2eq[k], x.ic2eq[k + 1] };
    return p;
}

inline Pair pairStep (PairSection& s, Pair x) noexcept
{
    // Both old states are read before either is replaced, since the new ones are built from them.
    // The grouping of the sums matters too: floating-point addition is not associative, and
    // another order could round differently from the single-channel step.
    const Pair s1 = s.ic1;
    const Pair s2 = s.ic2;
    const Pair d = x - s2;
    const Pair band = s.a1 * s1 + s.a2 * d;
    const Pair low = (s.a2 * s1 + s2) + s.a3 * d;
    s.ic1 = toFloat ((band + band) - s1);
    s.ic2 = toFloat ((low + low) - s2);
    return toFloat ((s.m0 * x + s.m1 * band) + s.m2 * low);
}

// Does for channels k and k + 1 what filterRun does for one, with the same layout in `bands`. The
// caller must make sure that k + 1 is below `channels`.
void filterPair (SvfSection* s, const float* work, std::int32_t k, std::int32_t channels, std::int32_t first,
                 std::int32_t length, float* bands) noexcept
{
    PairSection p[12];
    for (int i = 0; i < 12; ++i)
        p[i] = pairSectionOf (s[i], k);
    const float* in0 = work + static_cast<std::int64_t> (k) * workStride + first;
    const float* in1 = in0 + workStride;
    for (std::int32_t j = 0; j < length; ++j)
    {
        // Each lane is checked on its own, so a bad sample in one channel leaves the other
        // untouched.
        float x0 = in0[j];
        float x1 = in1[j];
        if (! std::isfinite (x0))
            x0 = 0.0f;
        if (! std::isfinite (x1))
            x1 = 0.0f;
        const Pair x { x0, x1 };
        const Pair b1 = pairStep (p[1], pairStep (p[0], x));
        const Pair b2 = pairStep (p[5], pairStep (p[4], pairStep (p[3], pairStep (p[2], x))));
        const Pair b3 = pairStep (p[9], pairStep (p[8], pairStep (p[7], pairStep (p[6], x))));
        const Pair b4 = pairStep (p[11], pairStep (p[10], x));
        // The two channels of a frame lie next to each other: entries 0 to 3 are the bands of
        // channel k, 4 to 7 those of k + 1.
        float* out = bands + 4 * (static_cast<std::int64_t> (j) * channels + k);
        out[0] = static_cast<float> (b1[0]);
        out[1] = static_cast<float> (b2[0]);
        out[2] = static_cast<float> (b3[0]);
        out[3] = static_cast<float> (b4[0]);
        out[4] = static_cast<float> (b1[1]);
        out[5] = static_cast<float> (b2[1]);
        out[6] = static_cast<float> (b3[1]);
        out[7] = static_cast<float> (b4[1]);
    }
    // Narrowing the states loses nothing, as toFloat has already rounded them to float values.
    for (int i = 0; i < 12; ++i)
    {
        s[i].ic1eq[k] = static_cast<float> (p[i].ic1[0]);
        s[i].ic1eq[k + 1] = static_cast<float> (p[i].ic1[1]);
        s[i].ic2eq[k] = static_cast<float> (p[i].ic2[0]);
        s[i].ic2eq[k + 1] = static_cast<float> (p[i].ic2[1]);
    }
}
} // namespace

// The values are matched to the fields by position, so their order must follow the struct.
// Failures are left out because each share counts its own.
MultibandCounters multibandCounters (const MultibandSections& m) noexcept
{
    return { m.sectionValues, m.countedSamples, m.sectionSamples, m.warmUp, m.flushCountdown, m.rowsStored, m.droppedRows };
}

// Shares that start from equal counters and cover the same samples with the same channel count end
// with equal counters, whichever bands they ran. This comparison can confirm that.
bool sameMultibandCounters (const MultibandCounters& a, const MultibandCounters& b) noexcept
{
    return a.sectionValues == b.sectionValues && a.countedSamples == b.countedSamples && a.sectionSamples == b.sectionSamples
           && a.warmUp == b.warmUp && a.flushCountdown == b.flushCountdown && a.rowsStored == b.rowsStored
           && a.droppedRows == b.droppedRows;
}

// Stores the counters once for all shares, since a share itself leaves those in the object
// unchanged. The failures are added, not replaced; testing against the remaining room first keeps
// the sum from overflowing, and it stops at the maximum.
void takeMultibandShares (MultibandSections& m, const MultibandCounters& reached, std::uint64_t failures) noexcept
{
    m.sectionValues = reached.sectionValues;
    m.countedSamples = reached.countedSamples;
    m.sectionSamples = reached.sectionSamples;
    m.warmUp = reached.warmUp;
    m.flushCountdown = reached.flushCountdown;
    m.rowsStored = reached.rowsStored;
    m.droppedRows = reached.droppedRows;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    m.failures = failures > most - m.failures ? most : m.failures + failures;
}

namespace
{
// The first section and the number of sections of each band's chain.
constexpr int chainFirst[4] { 0, 2, 6, 10 };
// Together with the first indices these cover the twelve sections once each, so different bands
// share no filter state and can run side by side.
constexpr int chainLength[4] { 2, 4, 4, 2 };

// Runs `length` samples of channel `k` (and `k + 1` when `Pair`) through the chain of `Band`,
// its states held in locals over the run, as `filterPair` and `filterRun` run that chain, and
// writes the band values of run sample j to `out` [j × channels + k].
template <int Band, bool IsPair>
void chainRun (SvfSection* s, const float* work, std::int64_t stride, std::int32_t k, std::int32_t channels,
               std::int64_t first, std::int32_t length, float* out) noexcept
{
    constexpr int from = chainFirst[Band];
    constexpr int count = chainLength[Band];
    const float* in0 = work + static_cast<std::int64_t> (k) * stride + first;
    if constexpr (IsPair)
    {
        PairSection p[count];
        for (int i = 0; i < count; ++i)
            p[i] = pairSectionOf (s[from + i], k);
        const float* in1 = in0 + stride;
        for (std::int32_t j = 0; j < length; ++j)
        {
            float x0 = in0[j];
            float x1 = in1[j];
            if (! std::isfinite (x0))
                x0 = 0.0f;
            if (! std::isfinite (x1))
                x1 = 0.0f;
            Pair v { x0, x1 };
            // The chain lengths are only 2 and 4, so two written-out forms are enough; another
            // length would need its own branch.
            if constexpr (count == 2)
                v = pairStep (p[1], pairStep (p[0], v));
            else
                v = pairStep (p[3], pairStep (p[2], pairStep (p[1], pairStep (p[0], v))));
            // One value per channel here, not four as in filterPair, because `out` holds a single
            // band.
            out[static_cast<std::int64_t> (j) * channels + k] = static_cast<float> (v[0]);
            out[static_cast<std::int64_t> (j) * channels + k + 1] = static_cast<float> (v[1]);
        }
        for (int i = 0; i < count; ++i)
        {
            SvfSection& x = s[from + i];
            x.ic1eq[k] = static_cast<float> (p[i].ic1[0]);
            x.ic1eq[k + 1] = static_cast<float> (p[i].ic1[1]);
            x.ic2eq[k] = static_cast<float> (p[i].ic2[0]);
            x.ic2eq[k + 1] = static_cast<float> (p[i].ic2[1]);
        }
    }
    else
    {
        float u[count], w[count];
        for (int i = 0; i < count; ++i)
        {
            u[i] = s[from + i].ic1eq[k];
            w[i] = s[from + i].ic2eq[k];
        }
        for (std::int32_t j = 0; j < length; ++j)
        {
            float v = in0[j];
            if (! std::isfinite (v))
                v = 0.0f;
            for (int i = 0; i < count; ++i)
                v = svfStep (s[from + i], u[i], w[i], v);
            out[static_cast<std::int64_t> (j) * channels + k] = v;
        }
        for (int i = 0; i < count; ++i)
        {
            s[from + i].ic1eq[k] = u[i];
            s[from + i].ic2eq[k] = w[i];
        }
    }
}

// Takes channels in pairs and runs an odd last one alone: 5 channels become 0 and 1, 2 and 3, then
// 4. One channel runs alone at once, and none runs nothing.
template <int Band>
void chainRunAll (SvfSection* s, const float* work, std::int64_t stride, std::int32_t channels, std::int64_t first,
                  std::int32_t length, float* out) noexcept
{
    std::int32_t k = 0;
    for (; k + 2 <= channels; k += 2)
        chainRun<Band, true> (s, work, stride, k, channels, first, length, out);
    if (k < channels)
        chainRun<Band, false> (s, work, stride, k, channels, first, length, out);
}

// The same rule as `take`, but on sums and a failure count handed in by the caller, so a share
// does not write to the object for every sample.
void takeShare (double* peak, double* energy, std::uint64_t& failures, int band, float value) noexcept
{
    if (! std::isfinite (value))
    {
        if (failures != std::numeric_limits<std::uint64_t>::max())
            ++failures;
        return;
    }
    const double v = value;
    const double magnitude = std::fabs (v);
    if (magnitude > peak[band])
        peak[band] = magnitude;
    energy[band] += v * v;
}

// Bit b of `Bands` selects band b, and bit 4 the unfiltered signal: 0x19 is 16 + 8 + 1, so bands
// 0, 3 and 4. As it is a template argument, the code for the other bands drops out at compile
// time.
template <std::uint32_t Bands>
MultibandCounters shareRun (MultibandSections& m, const MultibandCounters& start, const float* work, std::int64_t stride,
                            std::int64_t samples, std::int32_t channelCount, std::uint64_t& failures) noexcept
{
    // The counters are advanced in a copy. Writing them to the object would let shares that run
    // together count the same frames several times.
    MultibandCounters c = start;
    constexpr bool whole = (Bands & 16u) != 0;
    SvfSection* s = m.sections;
    // The other bands' sums belong to the shares running beside this one: not even read here.
    double peak[5] {};
    double energy[5] {};
    for (int b = 0; b < 5; ++b)
        if ((Bands & (1u << b)) != 0)
        {
            peak[b] = m.peak[b];
            energy[b] = m.energy[b];
        }

    // One band's values of a stretch at a time: 4 KB each on the stack, nothing allocated.
    float values[4][16 * runFrames];
    for (std::int64_t first = 0; first < samples;)
    {
        // Despite its name the countdown counts up: at 40 there are 24 frames left until the
        // clean-up. At 64 or more it gives 1, so the stretch still makes progress.
        const std::int32_t untilFlush = c.flushCountdown < flushInterval ? flushInterval - c.flushCountdown : 1;
        std::int64_t length = samples - first;
        // The stretch is the shortest of the remaining samples, the frames to the clean-up and the
        // buffer's 64 frames. All three are at least 1, so the loop ends.
        length = length < untilFlush ? length : untilFlush;
        length = length < runFrames ? length : runFrames;
        const auto n = static_cast<std::int32_t> (length);

        if constexpr ((Bands & 1u) != 0)
            chainRunAll<0> (s, work, stride, channelCount, first, n, values[0]);
        if constexpr ((Bands & 2u) != 0)
            chainRunAll<1> (s, work, stride, channelCount, first, n, values[1]);
        if constexpr ((Bands & 4u) != 0)
            chainRunAll<2> (s, work, stride, channelCount, first, n, values[2]);
        if constexpr ((Bands & 8u) != 0)
            chainRunAll<3> (s, work, stride, channelCount, first, n, values[3]);

        for (std::int32_t j = 0; j < n; ++j)
        {
            // Warm-up frames have already gone through the filters above and only skip the
            // measuring, so the states settle before anything is counted.
            if (c.warmUp < warmUpSamples)
            {
                ++c.warmUp;
                continue;
            }
            for (std::int32_t k = 0; k < channelCount; ++k)
            {
                const std::int64_t at = static_cast<std::int64_t> (j) * channelCount + k;
                if constexpr ((Bands & 1u) != 0)
                    takeShare (peak, energy, failures, 0, values[0][at]);
                if constexpr ((Bands & 2u) != 0)
                    takeShare (peak, energy, failures, 1, values[1][at]);
                if constexpr ((Bands & 4u) != 0)
                    takeShare (peak, energy, failures, 2, values[2][at]);
                if constexpr ((Bands & 8u) != 0)
                    takeShare (peak, energy, failures, 3, values[3][at]);
                if constexpr (whole)
                {
                    // The unfiltered band gets the same zero for a bad sample as the filters do,
                    // so bad input does not add to the failures here.
                    float x = work[static_cast<std::int64_t> (k) * stride + first + j];
                    if (! std::isfinite (x))
                        x = 0.0f;
                    takeShare (peak, energy, failures, 4, x);
                }
                ++c.sectionValues;
            }
            ++c.countedSamples;
            ++c.sectionSamples;
            // The section length is multiplied by 4 before it is compared with the counted
            // samples: 100 closes a section after 400. With 0 or less no section is closed here,
            // and the sums run on.
            if (m.sectionFrames > 0 && c.sectionSamples >= 4 * m.sectionFrames)
            {
                // The share's columns of the closed section, as `closeSection` writes them.
                if (m.rows != nullptr && c.rowsStored < m.rowCapacity)
                {
                    // Only the columns of the selected bands are written, so shares running
                    // together fill different parts of the same row.
                    double* row = m.rows + 10 * c.rowsStored;
                    for (int b = 0; b < 5; ++b)
                        if ((Bands & (1u << b)) != 0)
                        {
                            row[2 * b] = peak[b];
                            row[2 * b + 1] = energy[b];
                        }
                    // Only the share with the unfiltered band writes the value count, so that
                    // entry has one writer.
                    if (whole && m.rowSamples != nullptr)
                        m.rowSamples[c.rowsStored] = static_cast<double> (c.sectionValues);
                    // Every share moves its own row number on, also for columns it did not write,
                    // which keeps all of them on the same row.
                    ++c.rowsStored;
                }
                else
                {
                    ++c.droppedRows;
                }
                // Clearing all five local sums is harmless, as only the selected ones are copied
                // back at the end.
                for (int b = 0; b < 5; ++b)
                    peak[b] = energy[b] = 0.0;
                c.sectionValues = 0;
                c.sectionSamples = 0;
            }
        }

        c.flushCountdown += n;
        if (c.flushCountdown >= flushInterval)
        {
            c.flushCountdown = 0;
            // Cleans only the chains this share has run; the other sections may be in use by
            // another share.
            for (int b = 0; b < 4; ++b)
                if ((Bands & (1u << b)) != 0)
                    for (int i = 0; i < chainLength[b]; ++i)
                        flushFilterStates (s[chainFirst[b] + i]);
        }
        first += length;
    }

    // Copies back the selected bands alone, since the zeros held for the others would wipe out
    // sums that belong to other shares.
    for (int b = 0; b < 5; ++b)
        if ((Bands & (1u << b)) != 0)
        {
            m.peak[b] = peak[b];
            m.energy[b] = energy[b];
        }
    return c;
}
} // namespace

// Runs the given bands from `start` and returns the counters reached, which the caller hands to
// takeMultibandShares. With no buffer or no samples the start counters come back unchanged. The
// failures are added to the caller's count.
MultibandCounters multibandShare (MultibandSections& m, std::uint32_t bands, const MultibandCounters& start,
                                  const float* work, std::int64_t stride, std::int64_t samples, std::int32_t channels,
                                  std::uint64_t& failures) noexcept
{
    if (work == nullptr || samples <= 0 || channels < 0)
        return start;
    // At most 16 channels, the number of states per section and the room in the stack buffers.
    const std::int32_t c = channels < 16 ? channels : 16;
    // The shares a team cuts the split into; any other set of bands runs them one at a time.
    switch (bands)
    {
        case 0x19: return shareRun<0x19> (m, start, work, stride, samples, c, failures);
        case 0x11: return shareRun<0x11> (m, start, work, stride, samples, c, failures);
        case 0x01: return shareRun<0x01> (m, start, work, stride, samples, c, failures);
        case 0x02: return shareRun<0x02> (m, start, work, stride, samples, c, failures);
        case 0x04: return shareRun<0x04> (m, start, work, stride, samples, c, failures);
        case 0x08: return shareRun<0x08> (m, start, work, stride, samples, c, failures);
        case 0x10: return shareRun<0x10> (m, start, work, stride, samples, c, failures);
        default: break;
    }
    // Each band begins again from `start`, not from the counters just reached, or the same samples
    // would be counted once per band. The recursion ends at once because every single bit has its
    // own case above. An empty set returns `start`.
    MultibandCounters reached = start;
    for (std::uint32_t b = 0; b < 5; ++b)
        if ((bands & (1u << b)) != 0)
            reached = multibandShare (m, 1u << b, start, work, stride, samples, c, failures);
    return reached;
}

// Measures all five bands and returns how many frames were counted, without the warm-up ones. A
// negative limit means no limit. Frames past the limit still run through the filters, so the
// states stay continuous, but they add nothing to the sums.
std::int64_t multibandEnergy (MultibandSections& m, const float* work, std::int32_t frames, std::int32_t channels,
                              std::int64_t limit) noexcept
{
    if (work == nullptr || frames <= 0 || channels < 0)
        return 0;
    const std::int32_t n = frames < workStride ? frames : workStride;
    const std::int32_t c = channels < 16 ? channels : 16;
    SvfSection* s = m.sections;
    std::int64_t counted = 0;

    // Each channel's filters run over a stretch of frames that ends at the latest on the next
    // clean-up of the states; then the band values are taken frame by frame, channel by channel,
    // so every sum adds in the order of a sample-by-sample run, and the clean-up follows on the
    // same frame. The band values of a stretch sit on the stack: 16 KB, nothing allocated.
    float bands[4 * 16 * runFrames];
    for (std::int32_t first = 0; first < n;)
    {
        // Ends the stretch on the clean-up frame at the latest: with the counter at 50, a call of
        // 100 frames runs stretches of 14, 64 and 22.
        const std::int32_t untilFlush = m.flushCountdown < flushInterval ? flushInterval - m.flushCountdown : 1;
        std::int32_t length = n - first;
        length = length < untilFlush ? length : untilFlush;
        length = length < runFrames ? length : runFrames;

        std::int32_t k = 0;
        for (; k + 2 <= c; k += 2)
            filterPair (s, work, k, c, first, length, bands);
        if (k < c)
            filterRun (s, work, k, c, first, length, bands);

        for (std::int32_t j = 0; j < length; ++j)
        {
            bool counts = false;
            // A frame that completes the warm-up is itself not counted: frame 63 raises the
            // counter to 63, and frame 64 is the first to be measured.
            if (m.warmUp >= warmUpSamples)
                counts = limit < 0 || counted < limit;
            else
                ++m.warmUp;
            if (! counts)
                continue;

            for (std::int32_t k = 0; k < c; ++k)
            {
                // Reads the input again for the fifth band, as the band buffer holds only the four
                // filtered values.
                float x = work[static_cast<std::int64_t> (k) * workStride + first + j];
                if (! std::isfinite (x))
                    x = 0.0f;
                const float* b = bands + 4 * (static_cast<std::int64_t> (j) * c + k);
                take (m, 0, b[0]);
                take (m, 1, b[1]);
                take (m, 2, b[2]);
                take (m, 3, b[3]);
                take (m, 4, x);
                ++m.sectionValues;
            }
            ++m.countedSamples;
            ++m.sectionSamples;
            ++counted;
            // Checked after all channels of a frame are in, so a section closes between frames and
            // its value count is a multiple of the channel count if that count stays the same.
            if (m.sectionFrames > 0 && m.sectionSamples >= 4 * m.sectionFrames)
            {
                m.closeSection();
            }
        }

        // Since the stretch was cut to fit, a counter that began below 64 reaches exactly 64 here.
        // It is kept between calls, so the clean-up falls on the same frames however the input is
        // divided into calls.
        m.flushCountdown += length;
        if (m.flushCountdown >= flushInterval)
        {
            m.flushCountdown = 0;
            for (auto& section : m.sections)
                flushFilterStates (section);
        }
        first += length;
    }
    return counted;
}
} // namespace vantrel::session
