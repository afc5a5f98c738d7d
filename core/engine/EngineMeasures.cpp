#include "core/engine/EngineMeasures.h"

#include "core/measure/WaveTraceMeter.h"

#include <memory>

namespace vantrel::session
{
void engineMeasuresDefaults (EngineMeasures& measures) noexcept
{
    // The meters and the trace own buffers and have no assignment, so the record is built
    // again in its place; the trace accumulator then takes the wave trace meter's cleared state.
    std::destroy_at (&measures);
    std::construct_at (&measures);
    WaveTraceMeter::clearState (measures.trace);
}
} // namespace vantrel::session
