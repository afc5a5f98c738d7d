/*
 * Assigns one section of the tuning to the caller's object and returns that object.
 */
#include "core/engine/Rule4ProgressWeights.h"

namespace vantrel::session
{
Rule4ProgressWeights& readRule4ProgressWeights (Rule4ProgressWeights& out, const config::TuningSections& tuning) noexcept
{
    out = tuning.progress.master.rule4;
    return out;
}
} // namespace vantrel::session
