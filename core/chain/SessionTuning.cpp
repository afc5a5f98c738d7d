/*
 * Starts a session tuning from the settings; until the caller fills in the rest, offers() answers
 * false and item() gives null.
 */
#include "core/chain/SessionTuning.h"

namespace vantrel::session
{
SessionTuning tuningForSettings (const EngineTuning& engine, const SessionSettings& settings) noexcept
{
    SessionTuning t;
    t.engine = engine;
    t.targetIndex = settings.targetIndex;
    t.lufsOverride = settings.lufsOverride;
    t.tpOverride = settings.tpOverride;
    t.modeOverride = settings.modeOverride;
    t.sessionFlag = settings.sessionFlag;
    return t;
}
} // namespace vantrel::session
