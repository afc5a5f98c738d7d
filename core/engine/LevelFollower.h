#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The programme level a dynamic band's detector measures against when its threshold is
    automatic: the mean square of the levels gathered since the last update, followed slowly in
    dB behind a gate. The defaults are those a band's detector starts with. (Also called
    `LevelTracker`; this is the one type.) */
struct LevelFollower
{
    double timeMs = 2000.0;
    double dropDb = 15.0;           ///< a level this far under the followed one is followed more slowly
    double slowFactor = 8.0;        ///< by this factor
    double slewDbPerSecond = 12.0;
    double lowestDb = -80.0;
    double highestDb = 24.0;
    double gateDb = -80.0;
    double hysteresisDb = 6.0;      ///< a closed gate opens only this far above the gate level
    double warmUpMs = 8.0;          ///< time above the gate before the first level is taken
    double speedUp = 8.0;           ///< faster and less slew-limited while hold frames are left
    double sampleRate = 48000.0;
    double sum = 0.0;               ///< squares gathered since the last update
    std::int64_t count = 0;
    double levelDb = -80.0;         ///< the output
    std::uint8_t started = 0;
    std::uint8_t gateOpen = 0;
    std::int32_t holdFramesLeft = 0;
    std::int32_t warmUpFrames = 0;

    /** Gathers one level (its square is added). */
    void add (float level) noexcept
    {
        sum += static_cast<double> (level) * level;
        ++count;
    }

    /** Folds the squares gathered over the last n frames into the level, behind the gate. */
    void update (std::int32_t n) noexcept;

    /** Back to the lowest level with nothing gathered, not started and the gate closed. */
    void restart() noexcept;
};
} // namespace vantrel::session
