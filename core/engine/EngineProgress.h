#pragma once

#include <cstdint>

namespace vantrel::session
{
struct MasterEngine;

/** The progress of a master run with a render search, as the session shows it. */
struct EngineProgress
{
    double fraction = 0.0;
    std::uint32_t passesDone = 0;
    std::uint32_t passesExpected = 0;
    std::uint64_t workUnits = 0;        ///< 1024-frame units of the pre-render work
};

/** The progress of a curve master from `startFraction`, the pre-render work (scan, conversion,
    pre-roll) weighted by `weight` against the passes of every render: the expected work fills
    80 % of what is left, each pass beyond it halves the last 20 %, and a changed expectation
    continues from the figure already shown, which the result never falls below. An approach
    takes its figure from `MasterEngine::approachProgress`. The baseline lives in the render
    search; without one the start fraction is the answer. */
EngineProgress masterProgress (MasterEngine& engine, double startFraction, double weight) noexcept;
} // namespace vantrel::session
