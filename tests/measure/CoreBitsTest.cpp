// Built twice: into the measure tests at the release optimisation level, and with the core's
// sources recompiled at -O0. Both must give the stored hash, so that a compiler or flag change
// that moves a single bit of the core's numbers fails.
#include "HalfbandCascade.h"
#include "PolyphaseResampler.h"
#include "PortableMath.h"
#include "TruePeakMeter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vantrel::session;

namespace
{
struct Fnv1a
{
    std::uint64_t h = 0xcbf29ce484222325ull;

    void bytes (const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < n; ++i)
        {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void add (double d) { bytes (&d, sizeof d); }
    void add (float f) { bytes (&f, sizeof f); }
    void add (const std::vector<float>& v) { bytes (v.data(), v.size() * sizeof (float)); }
};

// Deterministic noise that needs no library maths.
std::vector<float> noise (int frames, std::uint32_t seed)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<std::int32_t> (seed) / 2147483648.0);
    }
    return v;
}

std::uint64_t portableFunctionsHash()
{
    Fnv1a f;
    for (int i = -4000; i <= 4000; ++i)
    {
        const double x = i * 0.123456789;
        f.add (portableExp2 (x * 0.25));
        f.add (portableLog2 (std::fabs (x) + 1e-3));
        f.add (portableLog10 (std::fabs (x) * 1e5 + 1e-300));
        f.add (portableExp10 (x * 0.07));
        f.add (portablePow (std::fabs (x) + 0.5, x * 0.01));
        f.add (portableSin (x));
        f.add (portableCos (x * 3.0));
        f.add (portableTanh (static_cast<float> (x * 0.02)));
    }
    return f.h;
}

std::uint64_t oversamplersHash()
{
    Fnv1a f;
    const auto signal = noise (2000, 7);
    const float* in[] = { signal.data() };

    PolyphaseResampler r;
    r.prepare (4, 32, 1);
    f.add (r.prototype);
    std::vector<float> up (signal.size() * 4), down (signal.size());
    float* ups[] = { up.data() };
    r.upsample (in, 1, static_cast<int> (signal.size()), ups);
    f.add (up);
    const float* upIn[] = { up.data() };
    float* downs[] = { down.data() };
    r.downsample (upIn, 1, static_cast<int> (signal.size()), downs);
    f.add (down);

    for (auto [rate, factor] : { std::pair { 44100.0, 8 }, std::pair { 96000.0, 4 }, std::pair { 48000.0, 64 } })
    {
        OversamplerPlan plan;
        planOversampler (rate, factor, plan);
        HalfbandCascade cascade;
        cascade.prepare (plan, 1);
        f.add (cascade.coefficients);
        std::vector<float> cup (signal.size() * static_cast<size_t> (factor)), cdown (signal.size());
        float* cups[] = { cup.data() };
        cascade.upsample (in, 1, static_cast<int> (signal.size()), cups);
        f.add (cup);
        const float* cupIn[] = { cup.data() };
        float* cdowns[] = { cdown.data() };
        cascade.downsample (cupIn, 1, static_cast<int> (signal.size()), cdowns);
        f.add (cdown);
    }

    TruePeakMeter meter;
    meter.prepare (44100.0, 512, 1);
    for (size_t start = 0; start < signal.size(); start += 512)
    {
        const float* block[] = { signal.data() + start };
        meter.process (block, 1, static_cast<int> (std::min<size_t> (512, signal.size() - start)));
        f.add (meter.lastBlockPeak());
    }
    meter.updateMax();
    f.add (meter.truePeakMax());
    return f.h;
}
} // namespace

TEST (CoreBits, PortableFunctionsMatchTheStoredHash)
{
    EXPECT_EQ (portableFunctionsHash(), 8056953165918479056ull);
}

TEST (CoreBits, OversamplersAndTruePeakMatchTheStoredHash)
{
    EXPECT_EQ (oversamplersHash(), 15699363240278663191ull);
}
