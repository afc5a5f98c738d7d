#include "core/engine/ProcessingChain.h"

#include <memory>

namespace vantrel::session
{
void chainStateDefaults (ProcessingChain& chain) noexcept
{
    // The stages own buffers and the limiter has no assignment, so the record is built again in
    // its place: every member takes its default and every buffer it held is released.
    std::destroy_at (&chain);
    std::construct_at (&chain);
}
} // namespace vantrel::session
