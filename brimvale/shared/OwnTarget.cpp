/*
 * Builds the half-step loudness grid once in a function-local static and snaps a user's loudness
 * and ceiling to the closest offered values by linear search.
 */
#include "brimvale/shared/OwnTarget.h"

#include <cmath>
#include <span>

namespace tamblet::brimvale
{
namespace
{
double nearest (std::span<const double> choices, double value) noexcept
{
    // Needs a non-empty list, as both callers pass.
    double best = choices.front();
    for (double c : choices)
        // Strictly nearer only: a tie keeps the value listed first.
        if (std::fabs (c - value) < std::fabs (best - value))
            best = c;
    return best;
}
} // namespace

std::vector<double> ownLoudnessChoices()
{
    std::vector<double> grid;
    for (int i = -40; i <= -12; ++i)
        grid.push_back (i * 0.5);
    return grid;
}

const std::vector<double>& ownLoudnessGrid()
{
    static const std::vector<double> grid = ownLoudnessChoices();
    return grid;
}

OwnTarget snapOwnTarget (OwnTarget own)
{
    // Finiteness is tested first: with NaN or infinity no distance compares smaller, so the search
    // would return the first entry, -20 or -3.
    return { std::isfinite (own.lufs) ? nearest (ownLoudnessGrid(), own.lufs) : -14.0,
             std::isfinite (own.dbtp) ? nearest (ownCeilingChoices, own.dbtp) : -1.0 };
}
} // namespace tamblet::brimvale
