#pragma once

#include "core/analysis/CostSettings.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** What a pumping filter measured. */
struct PumpingResult
{
    MeasureReason reason = MeasureReason::tooShort; ///< so when no value came after the settle time; nonFinite when the values overflowed
    double rms = 0.0;           ///< dB of the trace's units, meaningful when valid; NaN otherwise
    std::uint8_t valid = 0;
    std::uint64_t count = 0;    ///< values measured
};

/** Pumping of a trace value by value: the rms of the trace band-passed between highPassHz and
    lowPassHz (two second-order Butterworth sections, direct form I) after the settle time. */
struct PumpingFilter
{
    double rate = 0.0;          ///< values per second
    double settleSeconds = 0.0;
    double sum = 0.0;           ///< of the squared outputs measured
    std::uint64_t samples = 0;
    std::uint64_t accumulated = 0;
    double hb0 = 0.0, hb1 = 0.0, hb2 = 0.0, ha1 = 0.0, ha2 = 0.0;
    double hx1 = 0.0, hx2 = 0.0, hy1 = 0.0, hy2 = 0.0;
    double lb0 = 0.0, lb1 = 0.0, lb2 = 0.0, la1 = 0.0, la2 = 0.0;
    double lx1 = 0.0, lx2 = 0.0, ly1 = 0.0, ly2 = 0.0;

    /** Clears the filter and designs it for a trace rate. False when the rate is below
        minTraceRateHz, when lowPassHz is not below half the rate, or when the band's edges give
        no usable design. */
    bool design (double traceRate, const CostSettings& settings) noexcept;

    /** Takes one trace value; returns its time, samples / rate. */
    double tick (double x) noexcept;

    /** The rms so far. */
    PumpingResult result() const noexcept;
};
} // namespace vantrel::session
