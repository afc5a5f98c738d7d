#include "core/session/MasterRun.h"

#include <utility>

namespace vantrel::session
{
void MasterRun::moveFrom (MasterRun& destination, MasterRun& source) noexcept
{
    if (&destination == &source)
        return;

    destination.chain = source.chain;
    destination.curve4 = source.curve4;
    destination.grading = source.grading;
    destination.identity = source.identity;
    destination.progress = source.progress;
    // The views point into the lists' arrays, which pass over unmoved.
    destination.traces = source.traces;
    source.traces = MasterRunTraces {};
    // Each list's move releases the destination's array and leaves the source's empty.
    destination.buffers = std::move (source.buffers);
}
} // namespace vantrel::session
