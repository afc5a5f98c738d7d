#pragma once

#include <cstdint>

namespace vantrel::session
{
/** What a work item is doing, as its `WorkStatus` and the progress events carry it: the numbers
    are fixed, since the callers of a session read them from its events. */
enum class WorkPhase : std::uint8_t
{
    none = 0,           ///< no work, and the status of an item the session does not know
    measuring = 1,      ///< the whole-signal measurement of the source
    analysing = 2,      ///< the source's analysis, and a master waiting for the analyses its plan needs
    rendering = 3,      ///< a master renders its passes
    deliveryRender = 4, ///< the delivery render of a finished master
    waveform = 6,       ///< the waveform index of the views
    done = 7,
    grading = 8,        ///< a delivery's grading, first part: the two renders measured and aligned in loudness
    gradingWindows = 9, ///< a delivery's grading window by window
    excursions = 12     ///< the true-peak excursion analysis
};
} // namespace vantrel::session
