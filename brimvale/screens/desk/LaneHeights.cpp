#include "brimvale/screens/desk/LaneHeights.h"

#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/LaneInfo.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
/** A lane's least height: its info column's least inner height and the 6 px below it. */
int leastLaneHeight (int kind)
{
    return static_cast<int> (std::ceil (laneLeastHeight (kind, true))) + 6;
}
} // namespace

std::pair<int, int> laneHeights (int available, int blocksNeed, bool gainShown, bool deltaShown)
{
    if (! gainShown && ! deltaShown)
        return { 0, 0 };
    const int preferred = gainShown && deltaShown ? std::clamp (available / 5, 120, 240) : std::clamp (available / 4, 150, 300);
    const int gainLeast = gainShown ? leastLaneHeight (laneKind::gain) : 0;
    const int deltaLeast = deltaShown ? leastLaneHeight (laneKind::delta) : 0;
    const int gainWant = gainShown ? std::max (preferred, gainLeast) : 0;
    const int deltaWant = deltaShown ? std::max (preferred, deltaLeast) : 0;
    const int wants = gainWant + deltaWant;
    const int leasts = gainLeast + deltaLeast;

    // The lanes take what they want while the blocks keep their room, else share what the blocks
    // leave, and never go below their least heights, however little that leaves the blocks.
    const int room = available - blocksNeed;
    const int total = wants < room ? wants : room >= leasts ? room : leasts;
    const int gain = ! gainShown ? 0
                     : wants > leasts
                         ? gainLeast + static_cast<int> (static_cast<long long> (total - leasts) * (gainWant - gainLeast) / (wants - leasts))
                         : gainLeast;
    return { gain, deltaShown ? total - gain : 0 };
}
} // namespace tamblet::brimvale
