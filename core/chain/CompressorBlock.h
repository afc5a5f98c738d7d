#pragma once

#include "core/chain/GlueParams.h"
#include "core/tuning/sections/SaturationTuning.h"

#include <cstdint>

namespace vantrel::session
{
/** The glue compressor's settings as the master plan carries them, with the plan's defaults. */
struct CompressorBlock
{
    std::int32_t detectorRms = 0;   ///< 1 for an RMS detector
    std::int32_t unlinked = 0;      ///< 1 when the channels are not linked by their maximum
    double rmsWindowMs = 5.0;
    std::int32_t mode = 0;          ///< a config::CompressorMode code
    double thresholdDb = -18.0;
    double ratio = 2.0;
    double kneeDb = 6.0;
    double rangeDb = 60.0;
    double attackMs = 10.0;
    double releaseMs = 100.0;
    double makeupDb = 0.0;
    std::uint8_t autoMakeup = 0;
    /** The plan block's reserved word, always 0. Nothing reads it, but the settings fingerprint
        folds its eight bytes, so it stays to keep every fingerprint the same. */
    std::uint64_t fingerprintReservedWord = 0;
};

/** The saturation's settings as the master plan carries them, with the plan's defaults. */
struct SaturationBlock
{
    std::int32_t curve = 0;         ///< a config::SaturationShape code
    float liftDb = 3.0f;
    float bias = 0.0f;
    float mix = 1.0f;
    float outputGainDb = 0.0f;      ///< the shaper's output gain
    float autoComp = 0.5f;
    float dcBlockHz = 10.0f;
};

/** What the chain block keeps beside the compressor block. */
struct GlueRouting
{
    std::uint8_t glueBypassed = 0;  ///< 1 when the glue does not run
    double glueMix = 1.0;
};

/** Resets the block to its defaults, reads the detector, link, mode, window, range and makeup
    from "compressor", then takes the glue's values when it is active on the source's
    short-term loudness with a release; otherwise the glue is bypassed at mix 1. A missing or
    non-text "detector", "link" or "mode" stops the program. */
void writeCompressorBlock (const EngineTuning& tuning, const GlueParams& glue, CompressorBlock& block, GlueRouting& routing) noexcept;

/** Writes the saturation block for an effective curve and mix and the lift when there is one
    (0 otherwise); bias and DC blocker apply to the asymmetric curve only. Returns true when the
    lift is missing. */
bool writeSaturationBlock (const EngineTuning& tuning, config::SaturationShape curve, double mix, OptionalNumber liftDb,
                           SaturationBlock& block) noexcept;
} // namespace vantrel::session
