#include "core/numeric/FirKernels.h"
#include "core/numeric/FirKernelsAvx.h"
#include "core/numeric/FirPath.h"
#include "core/numeric/PolyphaseResampler.h"

#include "UnitLcg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace vantrel::session;
using detail::FirPath;

namespace
{
// The dot product in its documented order, element by element: block b of 16 puts element
// 16b + 4p + l into partial p, lane l; the 4, 8 or 12 left over go to partials 0, 1 and 2; the
// partials combine as (A3 + A2) + (A1 + A0) and the lanes as (l0 + l1) + (l2 + l3).
float referenceDot (const float* h, const float* x, int n)
{
    float a[4][4] = {};
    for (int i = 0; i < n; ++i)
    {
        const int p = i < n / 16 * 16 ? (i / 4) % 4 : (i - n / 16 * 16) / 4;
        const float product = h[i] * x[i];
        a[p][i % 4] = a[p][i % 4] + product;
    }
    float s[4];
    for (int l = 0; l < 4; ++l)
        s[l] = (a[3][l] + a[2][l]) + (a[1][l] + a[0][l]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

std::uint32_t bitsOf (float v)
{
    return std::bit_cast<std::uint32_t> (v);
}

// Values whose sums round differently in another order: magnitudes from 2^-12 to 2^12 with
// either sign, and among them the extremes (subnormals, ±1e6, zeros of both signs).
std::vector<float> spread (int n, std::uint64_t seed, bool extremes)
{
    UnitLcg g { seed };
    const float extreme[] = { 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::denorm_min(), 1.0e6f, -1.0e6f, 0.0f, -0.0f,
                              std::numeric_limits<float>::min() };
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
    {
        const double u = g.next();
        const double w = g.next();
        x = extremes && w > 0.4 ? extreme[static_cast<int> ((w - 0.4) / 0.6 * 7.999)]
                                : static_cast<float> (u * std::exp2 (std::floor (w * 12.0)));
    }
    return v;
}

using FourDots = void (*) (const float*, const float*, std::ptrdiff_t, int, float*) noexcept;

struct KernelPath
{
    FirPath path;
    FourDots sharedWindow; // four rows over one window
    FourDots sharedRow;    // one row over four windows
};

KernelPath kernelsOf (FirPath path)
{
#if VANTREL_FIR_AVX
    if (path == FirPath::avx)
        return { path, detail::fourDotProductsAvx<false>, detail::fourDotProductsAvx<true> };
#endif
    return { path, detail::fourDotProducts<false>, detail::fourDotProducts<true> };
}

// Every length from 4 to 1024, over random and extreme values, both ways of sharing: each of
// the four outputs has the bits of the reference and of dotProduct.
void expectReferenceBits (const KernelPath& k)
{
    for (const bool extremes : { false, true })
        for (int n = 4; n <= 1024; n += 4)
        {
            const auto rows = spread (4 * n, 17u + static_cast<std::uint64_t> (n), extremes);
            const auto window = spread (n + 12, 91u + static_cast<std::uint64_t> (n), extremes);
            float out[4];
            k.sharedWindow (rows.data(), window.data(), n, n, out);
            for (int i = 0; i < 4; ++i)
            {
                const float* row = rows.data() + i * n;
                ASSERT_EQ (bitsOf (out[i]), bitsOf (referenceDot (row, window.data(), n))) << n << " row " << i << " extremes " << extremes;
                ASSERT_EQ (bitsOf (out[i]), bitsOf (detail::dotProduct (row, window.data(), n))) << n << " row " << i;
            }
            // Windows stepping back through the history, as the decimator's are.
            k.sharedRow (rows.data(), window.data() + 12, -4, n, out);
            for (int i = 0; i < 4; ++i)
            {
                const float* x = window.data() + 12 - 4 * i;
                ASSERT_EQ (bitsOf (out[i]), bitsOf (referenceDot (rows.data(), x, n))) << n << " window " << i << " extremes " << extremes;
                ASSERT_EQ (bitsOf (out[i]), bitsOf (detail::dotProduct (rows.data(), x, n))) << n << " window " << i;
            }
        }
}

// The resampler's loops as they were written first, one dot product per output.
void referenceUpsample (PolyphaseResampler& r, const float* in, int frames, float* out)
{
    float* history = r.upHistories.data();
    for (int k = 0; k < frames; ++k)
    {
        const int p = detail::pushHistory (history, r.upPositions[0], r.rowLength, in[k]);
        for (int l = 0; l < r.factor; ++l)
            out[l + k * r.factor] = detail::dotProduct (r.polyphase.data() + l * r.rowLength, history + p, r.rowLength)
                                    * static_cast<float> (r.factor);
    }
}

void referenceDownsample (PolyphaseResampler& r, const float* in, int outputFrames, float* out)
{
    float* history = r.downHistories.data();
    for (int j = 0; j < outputFrames; ++j)
    {
        int p = r.downPositions[0];
        for (int m = 0; m < r.factor; ++m)
            p = detail::pushHistory (history, r.downPositions[0], r.paddedTaps, in[j * r.factor + m]);
        out[j] = detail::dotProduct (r.prototype.data(), history + p, r.paddedTaps);
    }
}

// Up- and downsampling in blocks of uneven sizes, so that the outputs computed four at a time and
// those computed one by one where the history wraps both occur: every output, history and write
// position has the reference's bits.
void expectResamplerBits (FirPath path)
{
    ASSERT_TRUE (detail::useFirPath (path));
    for (const int factor : { 2, 3, 4, 5, 8 })
        for (const int taps : { 4, 13, 64 })
        {
            PolyphaseResampler r, reference;
            ASSERT_TRUE (r.prepare (factor, taps, 1));
            ASSERT_TRUE (reference.prepare (factor, taps, 1));
            const auto input = spread (3000, 5u + static_cast<std::uint64_t> (factor * taps), false);
            int at = 0;
            for (const int frames : { 1, 7, 64, 3, 200, 4, 5, 333, 16, 1000 })
            {
                std::vector<float> up (static_cast<size_t> (frames * factor)), upReference (up.size());
                std::vector<float> down (static_cast<size_t> (frames)), downReference (down.size());
                const float* in[] = { input.data() + at };
                float* upOut[] = { up.data() };
                r.upsample (in, 1, frames, upOut);
                referenceUpsample (reference, input.data() + at, frames, upReference.data());
                const float* upIn[] = { up.data() };
                float* downOut[] = { down.data() };
                r.downsample (upIn, 1, frames, downOut);
                referenceDownsample (reference, upReference.data(), frames, downReference.data());
                at += frames;

                for (size_t i = 0; i < up.size(); ++i)
                    ASSERT_EQ (bitsOf (up[i]), bitsOf (upReference[i])) << factor << "x" << taps << " up " << i;
                for (size_t i = 0; i < down.size(); ++i)
                    ASSERT_EQ (bitsOf (down[i]), bitsOf (downReference[i])) << factor << "x" << taps << " down " << i;
                ASSERT_EQ (r.upPositions, reference.upPositions);
                ASSERT_EQ (r.downPositions, reference.downPositions);
                ASSERT_EQ (r.upHistories, reference.upHistories);
                ASSERT_EQ (r.downHistories, reference.downHistories);
            }
        }
}

// Puts back the path the process chose when a test has forced one.
struct PathRestorer
{
    FirPath chosen = detail::firPath();
    ~PathRestorer() { detail::useFirPath (chosen); }
};
} // namespace

TEST (FirKernels, TheReferenceOrderIsTheDotProductsOrder)
{
    // The reference stands on its own: it has dotProduct's bits at every length, and a plain sum
    // from the first element to the last misses them at most lengths of these values.
    int plainMisses = 0;
    for (int n = 4; n <= 1024; n += 4)
    {
        const auto h = spread (n, 3u + static_cast<std::uint64_t> (n), false), x = spread (n, 4u + static_cast<std::uint64_t> (n), false);
        ASSERT_EQ (bitsOf (referenceDot (h.data(), x.data(), n)), bitsOf (detail::dotProduct (h.data(), x.data(), n))) << n;
        float plain = 0.0f;
        for (size_t i = 0; i < h.size(); ++i)
            plain = plain + h[i] * x[i];
        plainMisses += bitsOf (plain) != bitsOf (referenceDot (h.data(), x.data(), n)) ? 1 : 0;
    }
    EXPECT_GT (plainMisses, 128);
}

TEST (FirKernels, FourDotProductsGiveTheReferenceBitsOnTheBaseline)
{
    expectReferenceBits (kernelsOf (FirPath::baseline));
}

TEST (FirKernels, FourDotProductsGiveTheReferenceBitsWithAvx)
{
    if (! detail::firPathAvailable (FirPath::avx))
        GTEST_SKIP() << "this processor has no AVX";
    expectReferenceBits (kernelsOf (FirPath::avx));
}

TEST (PolyphaseResampler, GivesTheOneByOneBitsOnTheBaseline)
{
    PathRestorer restorer;
    expectResamplerBits (FirPath::baseline);
}

TEST (PolyphaseResampler, GivesTheOneByOneBitsWithAvx)
{
    if (! detail::firPathAvailable (FirPath::avx))
        GTEST_SKIP() << "this processor has no AVX";
    PathRestorer restorer;
    expectResamplerBits (FirPath::avx);
}

TEST (FirPath, ChoosesTheWidestAvailablePathAndRefusesAnUnavailableOne)
{
    PathRestorer restorer;
    EXPECT_EQ (detail::firPath(), detail::firPathAvailable (FirPath::avx) ? FirPath::avx : FirPath::baseline);
    EXPECT_TRUE (detail::useFirPath (FirPath::baseline));
    EXPECT_EQ (detail::firPath(), FirPath::baseline);
    EXPECT_EQ (detail::useFirPath (FirPath::avx), detail::firPathAvailable (FirPath::avx));
    EXPECT_EQ (detail::firPath(), detail::firPathAvailable (FirPath::avx) ? FirPath::avx : FirPath::baseline);
}

TEST (PolyphaseResampler, DownsamplesOverItsOwnInputAsIntoAnotherBuffer)
{
    PathRestorer restorer;
    for (const FirPath path : { FirPath::baseline, FirPath::avx })
    {
        if (! detail::useFirPath (path))
            continue;
        PolyphaseResampler inPlace, apart;
        ASSERT_TRUE (inPlace.prepare (4, 64, 1));
        ASSERT_TRUE (apart.prepare (4, 64, 1));
        auto samples = spread (4 * 700, 23, false);
        std::vector<float> out (700);
        const float* in[] = { samples.data() };
        float* outApart[] = { out.data() };
        float* outInPlace[] = { samples.data() };
        apart.downsample (in, 1, 700, outApart);
        inPlace.downsample (in, 1, 700, outInPlace);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (bitsOf (samples[i]), bitsOf (out[i])) << i;
        ASSERT_EQ (inPlace.downHistories, apart.downHistories);
    }
}
