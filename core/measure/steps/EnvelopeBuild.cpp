/*
 * Carries a session's envelope index forward by one step per call, to be called again until the
 * index is marked done. The first call plans and allocates, later ones take in audio, and a
 * refused plan or a lack of memory for it ends the work in that first call. Each of these calls
 * posts progress; the last also publishes the waveform item and a status note. `started` and
 * `done` in the index carry the stage from call to call.
 */
#include "core/measure/steps/MeasureSteps.h"

#include "core/measure/EnvelopeIndex.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageIds.h"
#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"

#include <iterator>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::uint16_t readyTerm = 26;
constexpr std::uint16_t unsupportedTerm = 27;
constexpr std::uint16_t memoryTerm = 32;
constexpr std::uint16_t waveformTerm = 33;
} // namespace

void buildEnvelopeIndex (Session& s) noexcept
{
    // If this allocation fails nothing is recorded or posted, so the next call tries again.
    if (s.envelope == nullptr)
    {
        s.envelope.reset (new (std::nothrow) EnvelopeIndex());
        if (s.envelope == nullptr)
            return;
    }
    EnvelopeIndex& index = *s.envelope;
    // Keeps the result and the note from being published twice.
    if (index.done != 0)
        return;

    AnalysisItem& item = s.item (AnalysisKind::waveform);
    const auto notRun = [&item] (MeasureReason why)
    {
        item.state = ItemState::notRun;
        item.reason = why;
    };

    bool finished = false;
    if (index.started == 0)
    {
        const auto rate = static_cast<std::uint32_t> (s.sampleRate);
        const EnvelopePlan plan = envelopePlan (rate, s.channels, s.frames);
        if (! plan.ok)
        {
            notRun (MeasureReason::unsupported);
            finished = true;
        }
        else
        {
            // The budget is asked with the plan's figure before `prepare` allocates, so a refusal
            // here leaves the index unprepared.
            RequestVerdict ask;
            ask.extraMemory = plan.memory;
            if (s.checkMemoryBudget (ask).status != requestAccepted)
            {
                notRun (MeasureReason::memory);
                finished = true;
            }
            else if (! index.prepare (rate, s.channels, s.frames))
            {
                // The budget allowed it, but the system did not give the memory.
                notRun (MeasureReason::memory);
                finished = true;
            }
        }
        // Set after a refusal too; `done` below then stops later calls from planning again.
        index.started = 1;
    }
    else
    {
        // The step runs only if the whole source is held; either failure goes to the trap and is
        // not reported as a reason on the item.
        if (! s.holdsWholeSource() || ! appendEnvelopeStep (index, s.sourceChannels()))
            tuningTrap();
        item.frames = index.framesDone;
        if (index.complete())
        {
            item.state = ItemState::done;
            item.reason = MeasureReason::none;
            item.complete = 1;
            item.readings = index.observations;
            item.readingCount = std::size (index.observations);
            finished = true;
        }
    }

    const EnvelopeStepProgress at = envelopeStepProgress (index.framesDone, s.frames);
    SessionEvent progress;
    progress.kind = EventKind::progress;
    progress.itemId = s.analysisId;
    progress.status.phase = WorkPhase::waveform;
    progress.status.fraction = at.progress;
    progress.status.stamp = coreBuildIdentity().first;
    progress.status.unitsDone = at.step;
    progress.status.unitsTotal = at.total;
    s.postEvent (progress);

    if (! finished)
        return;
    index.done = 1;
    s.appendEvent (s.publishResult (s.analysisId, item), progress.status);

    // Of the two reasons set above, `memory` has its own term and `unsupported` takes the last
    // branch.
    const std::uint16_t statusTerm = item.state == ItemState::done ? readyTerm
                                     : item.reason == MeasureReason::memory ? memoryTerm
                                                                                                         : unsupportedTerm;
    SessionEvent note;
    note.itemId = s.analysisId;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, makeMessage2 (messageId::analyzerStatus, termArg (waveformTerm), termArg (statusTerm)));
    s.appendEvent (note, progress.status);
}
} // namespace vantrel::session
