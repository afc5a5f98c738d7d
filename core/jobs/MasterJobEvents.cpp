/*
 * Turns the session's events into state of the job: progress goes to the tracker, notes are stored
 * and logged, and the ends of master and delivery set flags. Events are matched by `masterId` and
 * `deliveryId`, where 0 means that no id has been given yet. Findings are only marked as pending
 * when the analysis ends; `recordObservations` writes them to the log later. The stored notes and
 * failure text also let `currentFailureText` choose the words for a failed master.
 */
#include "core/jobs/MasterJob.h"

#include "core/messages/MasterMessages.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"
#include "core/session/Session.h"
#include "core/session/SessionReport.h"

namespace tamblet::brimvale
{
namespace vs = vantrel::session;

namespace
{
std::string currentText (const vs::StoredMessage& message)
{
    // The single message is passed as a list of one; a message that yields no text gives an empty
    // string.
    const std::vector<std::string> texts = vs::messageTexts ({ &message, 1 });
    return texts.empty() ? std::string() : texts.front();
}

std::string englishText (const vs::StoredMessage& message)
{
    std::vector<std::string> texts;
    vs::appendEnglishTexts (texts, { &message, 1 });
    return texts.empty() ? std::string() : texts.front();
}
} // namespace

void MasterJob::readEvents()
{
    if (session == nullptr)
        return;
    const vs::SessionEvent* events = session->events();
    const std::uint32_t count = session->eventCount();
    // Events are taken in order, which matters: once `masterFinished` is set, progress later in
    // the same list is filed under another stage. A null list is read as empty whatever the count
    // says.
    for (std::uint32_t i = 0; events != nullptr && i < count; ++i)
    {
        const vs::SessionEvent& e = events[i];
        switch (e.kind)
        {
            case vs::EventKind::progress:
                takeProgress (e);
                break;
            case vs::EventKind::note:
                takeNote (e);
                break;
            case vs::EventKind::masterFinished:
                // The test for 0 keeps an event with item 0 from matching a job whose master is
                // not queued yet.
                if (masterId != 0 && e.masterId == static_cast<std::uint32_t> (masterId))
                    masterFinished = true;
                break;
            case vs::EventKind::failed:
                // A later failure replaces an earlier one.
                failureText = currentText (e.failure);
                break;
            case vs::EventKind::analysisFinished:
                observationsPending = true;
                break;
            case vs::EventKind::deliveryFinished:
                if (masterId != 0 && e.deliveryMasterId == static_cast<std::uint32_t> (masterId) && e.deliveryState != 0)
                    delivered = true;
                break;
            case vs::EventKind::answered:
                // Keeps only a non-zero answer; a later 0 does not clear it.
                if (masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId) && e.answerCode != 0)
                    queuedRefusal = e.answerCode;
                break;
            case vs::EventKind::measured:
                break;
        }
    }
}

void MasterJob::takeProgress (const vs::SessionEvent& e)
{
    const bool ownMaster = masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId);
    const bool ownDelivery = deliveryId != 0 && e.itemId == static_cast<std::uint32_t> (deliveryId);
    vs::SessionProgress progress;
    progress.kind = static_cast<std::uint8_t> (e.status.phase);
    progress.fraction = e.status.fraction;
    progress.pass = 0;
    progress.value = e.status.detail;
    progress.hasValue = e.status.hasDetail != 0;
    // Before the master is finished, its own progress counts as render and the rest as source
    // work. Afterwards, the delivery's progress, or whatever comes once the job has settled,
    // counts as grading and the rest as after-render work.
    if (! masterFinished)
    {
        if (ownMaster)
        {
            // The session tells each pass by a note; the render's progress carries the pass it is in.
            progress.pass = static_cast<std::int32_t> (passesSeen);
            tracker.pass (vs::ProgressTracker::render, progress);
        }
        else
            tracker.pass (vs::ProgressTracker::sourceWork, progress);
    }
    else
        tracker.pass (ownDelivery || settled ? vs::ProgressTracker::grading : vs::ProgressTracker::afterRender, progress);
}

void MasterJob::takeNote (const vs::SessionEvent& e)
{
    if (masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId))
    {
        notes.push_back (e.note);
        // "Pass n" says that pass n has ended: the next one, numbered n from 0, begins now.
        const vs::EngineMessage& m = e.note.message;
        // `count` is checked before the first argument is read, and the capacity bounds how far
        // `passStarts` can grow.
        if (m.id == vs::messageId::masterPass && m.count > 0 && m.arguments[0].integer > 0
            && m.arguments[0].integer <= static_cast<std::int64_t> (vs::passRecordCapacity))
        {
            const auto n = static_cast<std::uint32_t> (m.arguments[0].integer);
            // "Pass 1" sets `passesSeen` to 1 and stores the time in `passStarts[1]`, leaving
            // index 0 at 0.0. A repeated or older note is ignored, so the first time stands.
            if (n > passesSeen)
            {
                passesSeen = n;
                if (passStarts.size() <= n)
                    passStarts.resize (n + 1, 0.0);
                passStarts[n] = logSeconds();
            }
        }
    }
    else if (deliveryId != 0 && e.itemId == static_cast<std::uint32_t> (deliveryId))
    {
        deliveryNotes.push_back (e.note);
        const std::string text = englishText (e.note);
        // The text is part of the key, so the same words are logged once, while `deliveryNotes`
        // keeps each note.
        log.addOnce ("damage/" + text, text, logSeconds());
    }
}

void MasterJob::recordObservations()
{
    observationsPending = false;
    if (session == nullptr)
        return;
    // The report must be given back with `destroySessionReport`, so the code between must not
    // return early.
    vs::SessionReport report = session->report();
    const double now = logSeconds();
    for (std::uint8_t i = 0; i < report.findingMessages.count && i < report.findingMessages.slots.size(); ++i)
    {
        const vs::FindingMessage& slot = report.findingMessages.slots[i];
        const vs::Finding& finding = vs::findingSlot (report.findings, slot.kind);
        const bool graded = finding.state != vs::FindingState::notGraded;
        // A finding still pending is passed over without taking its key, so a later call can log
        // it once it is known. One left ungraded for another reason is logged now.
        if (! graded && finding.reason == vs::MeasureReason::pending)
            continue;
        std::string text = vs::translateEnglish (slot.message);
        if (graded && finding.doubtful)
            text += " (disputable)";
        // The key is the kind of finding, so the calls from `masterResult` and `reportSettled` do
        // not log it twice.
        log.addOnce ("observation/" + std::to_string (static_cast<unsigned> (slot.kind)), std::move (text), now);
    }
    vs::destroySessionReport (report);
}

std::string MasterJob::currentFailureText() const
{
    // The most telling cause comes first: a failed landing in group 0, then the first note of
    // group 2, then the text of a failed event, and last a general message.
    const vs::MessageGroups groups = vs::groupMessages (notes);
    for (const vs::StoredMessage& m : groups.groups[0])
        if (m.message.id == vs::messageId::masterLandingFailed)
            return currentText (m);
    if (! groups.groups[2].empty())
        return currentText (groups.groups[2].front());
    if (! failureText.empty())
        return failureText;
    return vs::translateMessage (vs::makeMessage (vs::messageId::masterReportUnavailable));
}
} // namespace tamblet::brimvale
