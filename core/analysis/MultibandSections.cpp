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

std::int64_t multibandEnergy (MultibandSections& m, const float* work, std::int32_t frames, std::int32_t channels,
                              std::int64_t limit) noexcept
{
    if (work == nullptr || frames <= 0 || channels < 0)
        return 0;
    const std::int32_t n = frames < workStride ? frames : workStride;
    const std::int32_t c = channels < 16 ? channels : 16;
    SvfSection* s = m.sections;
    std::int64_t counted = 0;
    for (std::int32_t j = 0; j < n; ++j)
    {
        bool counts = false;
        if (m.warmUp >= warmUpSamples)
            counts = limit < 0 || counted < limit;
        else
            ++m.warmUp;

        for (std::int32_t k = 0; k < c; ++k)
        {
            float x = work[static_cast<std::int64_t> (k) * workStride + j];
            if (! std::isfinite (x))
                x = 0.0f;
            const float b1 = svfTick (s[1], k, svfTick (s[0], k, x));
            const float b2 = svfTick (s[5], k, svfTick (s[4], k, svfTick (s[3], k, svfTick (s[2], k, x))));
            const float b3 = svfTick (s[9], k, svfTick (s[8], k, svfTick (s[7], k, svfTick (s[6], k, x))));
            const float b4 = svfTick (s[11], k, svfTick (s[10], k, x));
            if (counts)
            {
                take (m, 0, b1);
                take (m, 1, b2);
                take (m, 2, b3);
                take (m, 3, b4);
                take (m, 4, x);
                ++m.sectionValues;
            }
        }

        if (counts)
        {
            ++m.countedSamples;
            ++m.sectionSamples;
            ++counted;
            if (m.sectionFrames > 0 && m.sectionSamples >= 4 * m.sectionFrames)
            {
                m.closeSection();
            }
        }

        if (++m.flushCountdown >= flushInterval)
        {
            m.flushCountdown = 0;
            for (auto& section : m.sections)
                flushFilterStates (section);
        }
    }
    return counted;
}
} // namespace vantrel::session
