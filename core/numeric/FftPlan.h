#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace vantrel::session
{
/** The precomputed work of the radix-2 FFT for one power-of-two size: the bit-reversal swap
    pairs and, for both directions, the twiddles of every span. Each span's twiddles come from
    the same portable sine and cosine and the same running product as `fftRadix2` computes on
    every call, so `transform` gives exactly `fftRadix2`'s bits while doing only the butterflies.

    Plans are made only by `fftPlanFor`, once per size, shared by every thread and never changed
    or freed. Their tables are process-wide, like the program's static data: no session's memory
    plan books them and no record owns them, and they are taken from the C heap rather than by
    operator new, so no record's set-up is seen to take them (a 2048-point plan takes about
    70 KB, a 2^17-point one about 4.5 MB). */
class FftPlan
{
public:
    /** An empty plan, of size 0, which transforms nothing; the plans with tables are the ones
        `fftPlanFor` gives. */
    constexpr FftPlan() noexcept = default;

    FftPlan (const FftPlan&) = delete;
    FftPlan& operator= (const FftPlan&) = delete;

    /** The number of complex values the plan transforms. */
    std::size_t size() const noexcept { return count; }

    /** Transforms `size()` values in place exactly as `fftRadix2 (values, size(), direction)`
        does, to the bit: -1 forward, +1 inverse, unscaled; any other direction is handed to
        `fftRadix2`. Null values are left alone. Allocates nothing. */
    void transform (std::complex<double>* values, int direction) const noexcept;

private:
    friend const FftPlan* fftPlanFor (std::size_t count) noexcept;

    // Makes the tables for `n` values, a power of two from 2 to 2^31; false, leaving the plan
    // empty, when the memory cannot be had.
    bool make (std::size_t n) noexcept;

    std::size_t count = 0;
    std::size_t swapCount = 0;
    int spanCount = 0;                ///< the spans 2, 4, ..., count: log2 (count)
    double* twiddles = nullptr;       ///< forward then inverse: per span 2..N its span / 2 (re, im) pairs
    std::uint32_t* swaps = nullptr;   ///< swapCount (i, r) pairs of the bit reversal, i < r
};

/** The process's plan for `count` values, made on the first request and kept for the process's
    life; several threads may ask at once and all get the same plan. Null when `count` is not a
    power of two from 2 to 2^31 or the plan's memory cannot be had (a later request tries again).
    Call it while preparing: the first request for a size allocates. */
const FftPlan* fftPlanFor (std::size_t count) noexcept;

/** The plan for `count` values when `fftPlanFor` has made it, else null; never makes one and
    never allocates, so a processing path may ask. */
const FftPlan* fftPlanMade (std::size_t count) noexcept;

/** Transforms `count` values by `plan` when it is one of that size, else by `fftRadix2`: the
    same bits either way. */
void fftTransform (const FftPlan* plan, std::complex<double>* values, std::size_t count, int direction) noexcept;
} // namespace vantrel::session
