#pragma once

#include <limits>

namespace vantrel::session
{
/** The peak cut a curve-3 render runs with, as the cut callback last set it: the level the
    trace peak is measured against (the pass's input gain) and the cut's offset and depth under
    that peak. NaN where nothing is held yet. */
struct CutState
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double levelDb = nan;
    double offsetDb = nan;
    double depthDb = nan;

    /** Whether the state holds a cut: its offset and depth are numbers. */
    bool holds() const noexcept { return offsetDb == offsetDb && depthDb == depthDb; }
};
} // namespace vantrel::session
