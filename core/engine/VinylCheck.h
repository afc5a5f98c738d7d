#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The plan's checks of a master's chain: whether it is safe for a vinyl cut (the target's and the
    chain's values and the problems found between them) and whether its source was too quiet for
    the machine's devices. All 0 until the plan builder assesses it. */
struct VinylCheck
{
    std::uint8_t wanted = 0;         ///< the target row asks for vinyl
    std::uint8_t safe = 0;
    double monoBassHz = 0.0;
    double hpfHz = 0.0;
    std::uint64_t stageBits = 0;     ///< the stage bits of the session tuning
    double sourceLufs = 0.0;
    std::uint8_t monoBassShort = 0;
    std::uint8_t hpfShort = 0;
    std::uint8_t ceilingAbove = 0;
    std::uint8_t needlesOn = 0;
    double monoBassWidth = 0.0;
    std::int32_t hpfSlope = 0;
    double ceilingDbTp = 0.0;
    double limiterVinylTop = 0.0;
    double targetMonoBassHz = 0.0;
    double widthBound = 0.0;         ///< a bound of the engine tuning's knob domains
    double targetHpfFloorHz = 0.0;
    double targetTpDbTp = 0.0;
    std::int32_t targetHpfSlope = 0;
    std::uint8_t assessed = 0;
    std::uint8_t quietInput = 0;     ///< the source is too quiet for the machine to place its devices
};
} // namespace vantrel::session
