/*
 * Holds the planned transform to the plain one, which serves as the reference: both get copies of
 * the same input and must agree bit for bit. Further tests cover how plans are handed out:
 * fftPlanFor makes a plan or returns the one it made before, fftPlanMade only looks, and sizes
 * without a plan give null. Plans last across tests, so two tests rely on sizes that no other test
 * asks for.
 */
#include "core/numeric/FftPlan.h"

#include "core/numeric/FftRadix2.h"

#include "UnitLcg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace vantrel::session;

namespace
{
using Values = std::vector<std::complex<double>>;
} // namespace

TEST (FftPlan, EverySizeGivesThePlainTransformsBits)
{
    // A fixed seed gives the same inputs on every run, so a mismatch can be repeated.
    UnitLcg random { 0x2545f4914f6cdd1dull };
    for (std::size_t n = 2; n <= 8192; n *= 2)
    {
        const FftPlan* plan = fftPlanFor (n);
        ASSERT_NE (plan, nullptr) << n;
        EXPECT_EQ (plan->size(), n);
        for (int direction : { -1, 1 })
        {
            Values input (n);
            for (auto& v : input)
                v = { random.next(), random.next() };
            Values plain = input;
            Values planned = input;
            fftRadix2 (plain.data(), n, direction);
            plan->transform (planned.data(), direction);
            // Bytes are compared because == would take 0.0 and -0.0 as equal.
            EXPECT_EQ (std::memcmp (plain.data(), planned.data(), n * sizeof (std::complex<double>)), 0)
                << n << " direction " << direction;
        }
    }
}

TEST (FftPlan, AnotherDirectionIsThePlainTransforms)
{
    UnitLcg random { 0x2545f4914f6cdd1dull };
    const FftPlan* plan = fftPlanFor (64);
    ASSERT_NE (plan, nullptr);
    // None of these is -1 or 1, the two directions tested above; the plan must still do whatever
    // the plain transform does with them.
    for (int direction : { -2, 0, 3 })
    {
        Values input (64);
        for (auto& v : input)
            v = { random.next(), random.next() };
        Values plain = input;
        Values planned = input;
        fftRadix2 (plain.data(), 64, direction);
        plan->transform (planned.data(), direction);
        EXPECT_EQ (std::memcmp (plain.data(), planned.data(), 64 * sizeof (std::complex<double>)), 0) << direction;
    }
}

TEST (FftPlan, SignedZerosAndNonFiniteValuesKeepTheirBits)
{
    // A NaN's sign and payload follow which operand of a commutative sum the compiler puts
    // first, which no source line fixes; every NaN must stay a NaN and every other value its bits.
    const double specials[] = { 0.0, -0.0, 1.0, -1.0, 1e308, -1e308, 1e-310, INFINITY, -INFINITY, NAN };
    Values input (32);
    // 7 and 10 share no factor, so the imaginary parts run through all ten values as well, in
    // another order: element 0 is (0.0, -1.0), element 1 is (-0.0, 0.0).
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = { specials[i % 10], specials[(i * 7 + 3) % 10] };
    const FftPlan* plan = fftPlanFor (32);
    ASSERT_NE (plan, nullptr);
    for (int direction : { -1, 1 })
    {
        Values plain = input;
        Values planned = input;
        fftRadix2 (plain.data(), 32, direction);
        plan->transform (planned.data(), direction);
        // The standard lets an array of complex be read as doubles, real part first, so 32 values
        // become 64 numbers to check one by one.
        const double* a = reinterpret_cast<const double*> (plain.data());
        const double* b = reinterpret_cast<const double*> (planned.data());
        for (std::size_t i = 0; i < 64; ++i)
        {
            if (std::isnan (a[i]))
                EXPECT_TRUE (std::isnan (b[i])) << direction << " at " << i;
            else
                EXPECT_EQ (std::memcmp (a + i, b + i, sizeof (double)), 0) << direction << " at " << i;
        }
    }
}

TEST (FftPlan, SizesThatAreNotPowersOfTwoFromTwoHaveNoPlan)
{
    // 2^40 is a power of two, so its null shows an upper limit; it lies above 2^20, which a later
    // test gets a plan for.
    for (std::size_t n : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 3 }, std::size_t { 6 }, std::size_t { 1000 },
                           std::size_t { 4097 }, std::size_t { 1 } << 40, ~std::size_t { 0 } })
    {
        EXPECT_EQ (fftPlanFor (n), nullptr) << n;
        EXPECT_EQ (fftPlanMade (n), nullptr) << n;
    }
}

TEST (FftPlan, ASizeAskedTwiceGetsTheSamePlan)
{
    const FftPlan* first = fftPlanFor (1024);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (fftPlanFor (1024), first);
    EXPECT_EQ (fftPlanMade (1024), first);
    EXPECT_NE (fftPlanFor (512), first);
}

// A plan stays once it is made, so the look-up that expects null has to come before the request.
TEST (FftPlan, ASizeNotYetAskedForIsNotMadeByTheLookUp)
{
    // 2^20 is asked for by no other test of this program.
    EXPECT_EQ (fftPlanMade (std::size_t { 1 } << 20), nullptr);
    const FftPlan* plan = fftPlanFor (std::size_t { 1 } << 20);
    ASSERT_NE (plan, nullptr);
    EXPECT_EQ (fftPlanMade (std::size_t { 1 } << 20), plan);
}

TEST (FftPlan, ThreadsAskingAtOnceGetOnePlan)
{
    // 2^16 is asked for by no other test of this program, so the threads race to make it.
    constexpr int threadCount = 8;
    const FftPlan* got[threadCount] {};
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t] {
            // Each thread counts itself in and waits for the other seven, so that the requests
            // start as close together as possible. The thread number is captured by value because
            // the loop goes on changing it.
            ready.fetch_add (1);
            while (ready.load() < threadCount)
                std::this_thread::yield();
            got[t] = fftPlanFor (std::size_t { 1 } << 16);
        });
    for (auto& thread : threads)
        thread.join();
    // Without this check, eight null pointers would pass as one shared plan.
    ASSERT_NE (got[0], nullptr);
    for (int t = 1; t < threadCount; ++t)
        EXPECT_EQ (got[t], got[0]) << t;
}

TEST (FftPlan, TransformingWithoutAFittingPlanIsThePlainTransform)
{
    UnitLcg random { 0x2545f4914f6cdd1dull };
    // Null and the plan for 128 do not fit 256 values and must fall back to the plain transform;
    // the plan for 256 is the fitting case beside them. The cast gives the list one element type,
    // which a bare nullptr would prevent.
    for (const FftPlan* plan : { static_cast<const FftPlan*> (nullptr), fftPlanFor (128), fftPlanFor (256) })
    {
        Values input (256);
        for (auto& v : input)
            v = { random.next(), random.next() };
        Values plain = input;
        Values planned = input;
        fftRadix2 (plain.data(), 256, -1);
        fftTransform (plan, planned.data(), 256, -1);
        EXPECT_EQ (std::memcmp (plain.data(), planned.data(), 256 * sizeof (std::complex<double>)), 0);
    }
}
