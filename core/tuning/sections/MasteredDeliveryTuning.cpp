/*
 * Reads three loudness and peak limits into the caller's struct, each checked alone against an
 * inclusive range that ends at 0.
 */
#include "core/tuning/sections/MasteredDeliveryTuning.h"

namespace vantrel::session::config
{
void bindMasteredDelivery (Binder& section, MasteredDeliveryTuning& out)
{
    section.readNumber ("loudAboveLufs", out.loudAboveLufs, { -120.0, true, 0.0, true });
    section.readNumber ("loudCeilingDbTp", out.loudCeilingDbTp, { -12.0, true, 0.0, true });
    section.readNumber ("regularCeilingDbTp", out.regularCeilingDbTp, { -12.0, true, 0.0, true });
}
} // namespace vantrel::session::config
