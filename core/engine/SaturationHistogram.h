#pragma once

#include "core/chain/CompressorBlock.h"
#include "core/engine/ShaperCurve.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** A saturation setting reduced to its static gains. */
struct SaturationGain
{
    ShaperCurve curve;
    float makeup = 1.0f;
    float mix = 1.0f;
    double outputGain = 1.0;
};

/** How hard the saturation works on the loudest part of a pass. */
struct SaturationReading
{
    std::uint64_t total = 0;        ///< blocks in the histogram
    std::uint64_t top = 0;          ///< blocks in the top fraction
    double linearGain = 1.0;        ///< the stage's gain for small signals
    double minimumRatio = 0.0;      ///< the smallest output-to-input peak ratio of the top fraction
    double medianRatio = 0.0;       ///< the mean ratio of the top fraction's median bin
};

/** The static gains the saturation stage derives from a settings block: the same curve, makeup
    and mix the stage runs with, and the output gain in double precision. */
SaturationGain saturationGainOf (const SaturationBlock& settings) noexcept;

/** The gain for small signals of a setting: (slope at 0 x makeup x mix + 1 - mix) x output gain. */
double saturationLinearGain (const SaturationBlock& settings) noexcept;

/** The blocks that passed the running saturation, by their input peak: per level band, how many
    blocks, and the smallest and the summed ratio of output peak to input peak. Bins have 32
    linear steps per octave from 2^-12 up to 16; every peak of 16 and more is in the last bin. It
    answers how hard the stage works on the loud part of the signal, and estimates what another
    setting would do there without rendering it. */
struct SaturationHistogram
{
    static constexpr int binCount = 512;

    struct Bin
    {
        std::uint32_t count = 0;    ///< stops at its maximum
        float minimumRatio = 0.0f;
        double ratioSum = 0.0;
    };

    std::array<Bin, binCount> bins {};

    /** The bin of an input peak of at least 2^-12. */
    static int binOf (float peak) noexcept;

    /** The middle magnitude of a bin. */
    static double representativeLevel (int bin) noexcept;

    /** Records one block from the stage's delayed input and its output, both planar. When the
        trace is not null it receives one value per frame: how far (dB) the output peak stays below
        what a linear stage of gain `linearGain` would give, or 0. Silent blocks (input peak below
        2^-12) and non-finite peaks give a trace of 0 and are not recorded. */
    void record (const float* const* input, const float* const* output, int channels, int frames, double linearGain,
                 float* trace) noexcept;

    /** Reads the top `fraction` (0 < fraction <= 1) of the recorded blocks under `applied`
        settings. False, with the reading's defaults, for a fraction out of range or an empty
        histogram. */
    bool reading (double fraction, const SaturationBlock& applied, SaturationReading& out) const noexcept;

    /** Estimates, from the median bin of the top fraction, what a candidate setting would change
        against the applied one: how far (dB) below its linear gain the candidate holds the loud
        part, and its level change at the median and at the highest level. False, writing
        nothing, when the histogram cannot answer. */
    bool estimateChange (double fraction, const SaturationBlock& applied, const SaturationBlock& candidate, double& reductionDb,
                         double& medianChangeDb, double& topChangeDb) const noexcept;

    /** Empties every bin. */
    void clear() noexcept { bins = {}; }
};
} // namespace vantrel::session
