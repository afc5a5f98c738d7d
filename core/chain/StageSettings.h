#pragma once

#include "core/chain/BandSettings.h"
#include "core/chain/CompressorBlock.h"
#include "core/chain/DitherSettings.h"
#include "core/measure/PeakLimiter.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The mono-bass stage's values: the bass fold (on, frequency, width) and the side shelf above
    it. */
struct MonoBassBlock
{
    std::uint8_t on = 1;
    float hz = 120.0f;
    float width = 0.0f;
    std::uint8_t shelfOn = 0;
    float shelfHz = 6000.0f;
    float shelfGainDb = 0.0f;
};

/** The values of the oversampled peak cut stage and of the limiter's clipper reference. NaN is
    not set. */
struct PeakClipperBlock
{
    double cutDb = std::numeric_limits<double>::quiet_NaN();
    double referenceDb = std::numeric_limits<double>::quiet_NaN();     ///< the clipper's reference level
    double betweenCutDb = std::numeric_limits<double>::quiet_NaN();    ///< the peak cut's level under the expected peak
    double expectedInputTruePeakDbTp = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t bypass = 0;
};

/** Every parameter the chain's stages render with, with the plan's defaults. The limiter block
    is the limiter's own record: its ceiling is the ceiling less the margin (dBTP), its peak cut
    the needles switch and its cut headroom the clipper amount. The glue's bypass flag and its
    mix sit in `glueRouting`, as the compressor block's writer fills them; the other five bypass
    flags beside it take their stage out of the signal path. */
struct StageSettings
{
    double inputGainDb = 0.0;
    double secondGainDb = 0.0;
    BandList bands {};              ///< band 0 hpf, 1 tilt, 2 low, 3 body .. 7 air, 8 de-esser
    MonoBassBlock monoBass;
    CompressorBlock glue;
    SaturationBlock saturation;
    LimiterSettings limiter;
    DitherSettings dither;
    std::uint8_t bandsBypassed = 0;
    std::uint8_t monoBassBypassed = 0;
    std::uint8_t saturationBypassed = 0;
    std::uint8_t limiterBypassed = 0;
    std::uint8_t ditherBypassed = 0;
    GlueRouting glueRouting;        ///< the glue's bypass flag and the share of the compressed signal
    PeakClipperBlock peakClipper;
};
} // namespace vantrel::session
