#pragma once

#include "core/measure/MeasureSignal.h"

namespace vantrel::session
{
struct Session;

/** One work step of the session's whole-signal measurement: prepares one analyser, feeds at
    most 1024 frames (never past a 100 ms mark), hands over at most four clip runs, does at most
    1024 items of finishing work, or publishes one item; then posts its progress. Does nothing
    without a measurement record or once it has finished. */
void measureSignal (Session& session) noexcept;

/** Publishes item `index` (0..2): points the session's item at its readings, stores the frames
    fed, raises the session's result count and posts the item's result event. */
void finishMeasureItem (Session& session, std::uint32_t index) noexcept;

/** One step of the session's waveform envelope index (item 7): plans and prepares it within the
    memory budget on the first call, then appends 1024 frames a call, and publishes the item in
    the step that completes or refuses it. */
void buildEnvelopeIndex (Session& session) noexcept;
} // namespace vantrel::session
