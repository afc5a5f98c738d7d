/*
 * Turns the squares gathered by `add` into a level in dB that moves slowly, and only while a gate
 * is open. Each `update` empties the sum and the count whatever it then decides, so no square is
 * counted twice. The first level is taken whole once the warm-up is over; later ones come through
 * an exponential step limited in slew.
 */
#include "core/engine/LevelFollower.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
void LevelFollower::update (std::int32_t n) noexcept
{
    if (n <= 0 || count <= 0)
    {
        sum = 0.0;
        count = 0;
        return;
    }
    const double m = sum / static_cast<double> (count);
    sum = 0.0;
    count = 0;
    const double g = 10.0 * std::log10 (std::max (m, 1e-20));
    const double gate = gateDb + (gateOpen != 0 ? 0.0 : hysteresisDb);
    // A NaN mean square never opens the gate.
    if (! (g >= gate))
    {
        gateOpen = 0;
        return;
    }
    gateOpen = 1;
    if (started == 0)
    {
        warmUpFrames = warmUpFrames > INT32_MAX - n ? INT32_MAX : warmUpFrames + n;
        if (static_cast<double> (warmUpFrames) < warmUpMs * 0.001 * sampleRate)
            return;
        levelDb = std::clamp (g, lowestDb, highestDb);
        started = 1;
    }
    else
    {
        const double r = static_cast<double> (n) / sampleRate;
        const double e = g < levelDb - dropDb ? slowFactor : 1.0;
        const double s = holdFramesLeft > 0 ? speedUp : 1.0;
        const double tau = std::max (1e-4, timeMs * 0.001 * e / s);
        double next = std::exp (-r / tau) * (levelDb - g) + g;
        const double slew = std::max (0.0, s * slewDbPerSecond) * r;
        // With the defaults, 480 frames and no hold, a level 30 dB higher asks for a step of about
        // 0.15 dB and gets 0.12.
        next = std::clamp (next, levelDb - slew, levelDb + slew);
        levelDb = std::clamp (next, lowestDb, highestDb);
    }
    // A closed gate or an unfinished warm-up returns earlier, so hold frames do not run out there.
    if (holdFramesLeft > 0)
        holdFramesLeft = std::max (0, holdFramesLeft - n);
}

void LevelFollower::restart() noexcept
{
    levelDb = lowestDb;
    sum = 0.0;
    count = 0;
    started = 0;
    gateOpen = 0;
    warmUpFrames = 0;
}
} // namespace vantrel::session
