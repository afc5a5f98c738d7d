#include "core/analysis/MultibandSections.h"

#include "core/analysis/LinkwitzRileyCrossover.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t workStride = 4096;
constexpr std::int32_t warmUpSamples = 63;
constexpr std::int32_t flushInterval = 64;

void take (MultibandSections& m, int band, float value) noexcept
{
    if (! std::isfinite (value))
    {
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

void MultibandSections::closeSection() noexcept
{
    if (rows != nullptr && rowsStored < rowCapacity)
    {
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
    for (int e = 0; e < 3; ++e)
    {
        LinkwitzRileyCrossover x;
        x.prepare (oversampledRate, channels);
        x.setFrequency (static_cast<float> (edgesHz[static_cast<std::size_t> (e)]));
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

// Runs frames `first` .. `first + length` of the `Lanes` channels from `k` on through the twelve
// sections, the states held in locals over the run, and writes the four band values of each
// frame to `bands` [4 × (j × channels + channel)] for the run's frame j. Two channels side by
// side give the processor two independent chains of sections to overlap.
template <int Lanes>
void filterRun (SvfSection* s, const float* work, std::int32_t k, std::int32_t channels, std::int32_t first,
                std::int32_t length, float* bands) noexcept
{
    float u[Lanes][12], v[Lanes][12];
    for (int l = 0; l < Lanes; ++l)
        for (int i = 0; i < 12; ++i)
        {
            u[l][i] = s[i].ic1eq[k + l];
            v[l][i] = s[i].ic2eq[k + l];
        }
    for (std::int32_t j = 0; j < length; ++j)
    {
        for (int l = 0; l < Lanes; ++l)
        {
            float x = work[static_cast<std::int64_t> (k + l) * workStride + first + j];
            if (! std::isfinite (x))
                x = 0.0f;
            float* p = u[l];
            float* q = v[l];
            float* out = bands + 4 * (static_cast<std::int64_t> (j) * channels + k + l);
            out[0] = svfStep (s[1], p[1], q[1], svfStep (s[0], p[0], q[0], x));
            out[1] = svfStep (s[5], p[5], q[5], svfStep (s[4], p[4], q[4], svfStep (s[3], p[3], q[3], svfStep (s[2], p[2], q[2], x))));
            out[2] = svfStep (s[9], p[9], q[9], svfStep (s[8], p[8], q[8], svfStep (s[7], p[7], q[7], svfStep (s[6], p[6], q[6], x))));
            out[3] = svfStep (s[11], p[11], q[11], svfStep (s[10], p[10], q[10], x));
        }
    }
    for (int l = 0; l < Lanes; ++l)
        for (int i = 0; i < 12; ++i)
        {
            s[i].ic1eq[k + l] = u[l][i];
            s[i].ic2eq[k + l] = v[l][i];
        }
}
} // namespace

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
        const std::int32_t untilFlush = m.flushCountdown < flushInterval ? flushInterval - m.flushCountdown : 1;
        std::int32_t length = n - first;
        length = length < untilFlush ? length : untilFlush;
        length = length < runFrames ? length : runFrames;

        std::int32_t k = 0;
        for (; k + 2 <= c; k += 2)
            filterRun<2> (s, work, k, c, first, length, bands);
        if (k < c)
            filterRun<1> (s, work, k, c, first, length, bands);

        for (std::int32_t j = 0; j < length; ++j)
        {
            bool counts = false;
            if (m.warmUp >= warmUpSamples)
                counts = limit < 0 || counted < limit;
            else
                ++m.warmUp;
            if (! counts)
                continue;

            for (std::int32_t k = 0; k < c; ++k)
            {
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
            if (m.sectionFrames > 0 && m.sectionSamples >= 4 * m.sectionFrames)
            {
                m.closeSection();
            }
        }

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
