#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstdint>

namespace vantrel::session::config
{
/** The glue compressor's level detector. */
enum class DetectorKind : std::uint8_t { peak = 0, rms = 1 };

/** How the glue compressor joins the channels' levels. */
enum class LinkKind : std::uint8_t { max = 0, meanPower = 1 };

/** The kind of the glue compressor's gain curve. */
enum class CompressorMode : std::uint8_t { downCompress = 0, upCompress = 1, downExpand = 2 };

/** Where the glue compressor's threshold comes from. */
enum class ThresholdSource : std::uint8_t { shortTermP95 = 0 };

/** How sure a tempo reading is. */
enum class TempoConfidence : std::uint8_t { low = 0, medium = 1, high = 2 };

/** The glue compressor: its detector, link and mode, range, make-up, look-ahead and key
    high-pass, the source of its threshold, the limits of its knobs, and the tempo it assumes. */
struct CompressorTuning
{
    /** The bounds of the compressor's knobs, each {min, max} with min below max. */
    struct Limits
    {
        std::array<double, 2> threshOffset {}; ///< dB, within -60 to 60
        std::array<double, 2> attack {};       ///< ms, within 0.01 to 1000
        std::array<double, 2> release {};      ///< ms, at least 1
        std::array<double, 2> knee {};         ///< dB, within 0 to 48
    };

    /** The tempo assumed when the source's tempo reading is less sure than trustedConfidence. */
    struct Tempo
    {
        double bpmWhenUnsure = 0.0;            ///< 20 to 400
        TempoConfidence trustedConfidence = TempoConfidence::high;
    };

    DetectorKind detector = DetectorKind::rms;
    double rmsWindowMs = 0.0;                  ///< of the rms detector, 0.1 to 1000
    LinkKind link = LinkKind::max;
    CompressorMode mode = CompressorMode::downCompress;
    double rangeDb = 0.0;                      ///< 0 to 120
    double makeupDb = 0.0;                     ///< -24 to 24
    bool autoMakeup = false;
    double lookaheadMs = 0.0;                  ///< 0 to 20
    double sidechainHpfHz = 0.0;               ///< the key high-pass, 0 to 1000; 0 is none
    ThresholdSource thresholdFrom = ThresholdSource::shortTermP95;
    Limits limits;
    Tempo tempo;
};

/** Reads the compressor table with its limits and tempo tables. A limit pair is kept only when
    both its ends were read and min lies below max. */
void bindCompressor (Binder& section, CompressorTuning& out);
} // namespace vantrel::session::config
