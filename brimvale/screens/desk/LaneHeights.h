#pragma once

#include <utility>

namespace tamblet::brimvale
{
/** The heights of the gain lane (first) and the delta lane (second) under the block stack, in
    px: each shown lane wants a quarter of the available height (150..300), or a fifth (120..240)
    when both show, as far as the blocks leave room; never less than the least height at which its
    info column shows its figures (75 and 49 px). A lane that is not shown gets 0. */
std::pair<int, int> laneHeights (int available, int blocksNeed, bool gainShown, bool deltaShown);
} // namespace tamblet::brimvale
