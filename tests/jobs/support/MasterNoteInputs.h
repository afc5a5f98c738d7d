#pragma once

// The help notes' inputs of a finished master, filled the way the master job will fill them from
// the session's master record. The record does not carry the engine's result yet, so these are
// read from the engine itself, after its last step and before the session lets it go.
#include "core/engine/MasterEngine.h"
#include "core/jobs/MasterNoteFacts.h"
#include "core/messages/HelpNotes.h"

#include <string_view>

namespace masternotes
{
using namespace vantrel::session;

using vantrel::session::chainFactsOf;
using vantrel::session::gradeFiguresOf;

/** The curve plan of a curve-mode master, read from its render search: the device plans of the
    render kept with their stops, the renders made and replayed, the steering's end and, for a
    curve-4 master, its push with the pump model's predictions. Absent for any other master. */
CurvePlan curvePlanOf (const MasterEngine& engine);

/** Everything the notes read of a finished master except its messages: the target's name,
    ceiling and mode note from the catalogue for `targetKey`, the engine's result block, cost
    readings, grade and chain, the delivered format, the core's version from the build
    information and the job's `elapsed` seconds. The caller sets `groups` from the messages the
    session posts for the master. */
HelpNotes masterNoteInputs (const MasterEngine& engine, std::string_view targetKey, double elapsed);
} // namespace masternotes
