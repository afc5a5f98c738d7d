#pragma once

#include "core/chain/StageKind.h"
#include "core/messages/EngineMessage.h"

namespace vantrel::session
{
/** One note that explains a stage of a resolved chain: the stage it belongs to and a catalogue
    message. A free slot holds stage 0 and message 1 ("value") without arguments. */
struct StageNote
{
    StageKind stage = StageKind::hpf;
    EngineMessage message = makeMessage (1);
};

/** Notes a chain resolution holds at most; the rules stay at 17 (16 stage notes and one waiting
    note), so the last slot is spare. */
inline constexpr int stageNoteCapacity = 18;
} // namespace vantrel::session
