#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectStore.h"
#include "core/messages/MessageLanguage.h"
#include "dorvel/i18n/Languages.h"

#include <juce_events/juce_events.h>

#include <iterator>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
/** How long quitting waits for a busy project.db to take the writes that wait on it. */
constexpr std::int32_t quitWaitMs = 3000;

/** The engine's messages in the words' present language. */
void followWordsLanguage()
{
    vantrel::session::setMessageLanguage (i18n::languageCode (i18n::Phrasebook::instance().language()));
}
} // namespace

bool MasterRunner::Ticket::generationHolds() const noexcept
{
    return generationCell != nullptr && generationCell->load() == generation;
}

bool MasterRunner::Ticket::holds() const noexcept
{
    return ! token.expired() && generationHolds();
}

MasterRunner::Relay::Relay (MasterRunner* owner, std::int32_t number, bool consent, Ticket born)
    : runner (owner), master (number), consentAtStart (consent), ticket (std::move (born))
{
}

MasterProgress MasterRunner::Relay::takeProgress()
{
    const std::lock_guard<std::mutex> lock (mutex);
    progressPosted = false;
    return latest;
}

void MasterRunner::Relay::progress (const MasterProgress& progress)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        latest = progress;
        // The message under way takes this newer progress with it.
        if (progressPosted)
            return;
        progressPosted = true;
    }
    MasterRunner::post (ticket, [relay = shared_from_this()] { relay->runner->progressed (*relay); });
}

void MasterRunner::Relay::mastered (MasterResult result)
{
    auto held = std::make_shared<MasterResult> (std::move (result));
    MasterRunner::post (ticket, [owner = runner, number = master, held] { owner->mastered (number, *held); });
}

void MasterRunner::Relay::settled (SettledResult result)
{
    auto held = std::make_shared<SettledResult> (std::move (result));
    MasterRunner::post (ticket, [owner = runner, number = master, held] { owner->settled (number, std::move (*held)); });
}

void MasterRunner::Relay::damaged (DamageResult result)
{
    MasterRunner::post (ticket, [owner = runner, number = master, result] { owner->graded (number, result); });
}

void MasterRunner::Relay::stopped (StopResult result)
{
    auto held = std::make_shared<StopResult> (std::move (result));
    MasterRunner::post (ticket, [owner = runner, number = master, held] { owner->stopped (number, std::move (*held)); });
}

void MasterRunner::Relay::fitted (FitResult result)
{
    auto held = std::make_shared<FitResult> (std::move (result));
    MasterRunner::post (ticket, [owner = runner, number = master, held] { owner->dropFit (number, *held); });
}

void MasterRunner::Relay::failed (std::string text, FailReason reason)
{
    // A job that had the consent cannot have refused for clipping; such a failure never asks again.
    const FailReason told = consentAtStart ? FailReason::other : reason;
    MasterRunner::post (ticket, [owner = runner, number = master, text = std::move (text), told] {
        // A master that was made and then let go of its job (its search stopped) stands: the
        // pool's "cancelled" that ends such a search is not the master's failure.
        if (const Desk::Master* m = owner->desk.find (number);
            m != nullptr && m->job == 0 && (m->state == MasterState::finishing || m->state == MasterState::made))
            return;
        owner->fail (number, text, told);
    });
}

MasterRunner::MasterRunner (Desk& deskToRun) : MasterRunner (deskToRun, nullptr)
{
}

MasterRunner::MasterRunner (Desk& deskToRun, std::unique_ptr<MasterJobs> givenJobs)
    : desk (deskToRun),
      jobs (std::move (givenJobs)),
      token (std::make_shared<int> (0)),
      generation (std::make_shared<std::atomic<int>> (0))
{
    desk.addListener (this);
    desk.notes().setKeeper (this);
    i18n::Phrasebook::instance().addListener (this);
    followWordsLanguage();
}

MasterRunner::~MasterRunner()
{
    if (store != nullptr)
        store->putPlace ({ desk.active(), desk.cueSeconds(), desk.viewFrom(), desk.viewTo() });
    i18n::Phrasebook::instance().removeListener (this);
    desk.notes().setKeeper (nullptr);
    desk.removeListener (this);
    // From here on every message and file job of this runner finds the token expired, so the
    // "cancelled" reports of the pool's end and whatever a file job still posts do nothing.
    token.reset();
    jobs.reset();
    // A project.db held by another program gets a last few seconds for what waits on it; no
    // one is left to tell what is given up then.
    if (store != nullptr)
        store->leave (quitWaitMs);
    ioJobs.reset();
}

MasterJobs& MasterRunner::pool()
{
    if (jobs == nullptr)
        jobs = poolJobs (0);
    return *jobs;
}

IoJobs& MasterRunner::io()
{
    if (ioJobs == nullptr)
        ioJobs = std::make_unique<IoJobs>();
    return *ioJobs;
}

bool MasterRunner::stopIo (int timeOutMs)
{
    return ioJobs == nullptr || ioJobs->stop (timeOutMs);
}

MasterRunner::Ticket MasterRunner::ticket() const
{
    return { token, generation, generation->load() };
}

void MasterRunner::post (Ticket ticket, std::function<void()> handler)
{
    juce::MessageManager::callAsync ([ticket = std::move (ticket), handler = std::move (handler)] {
        if (ticket.holds())
            handler();
    });
}

void MasterRunner::languageChanged()
{
    followWordsLanguage();
}

void MasterRunner::putNote (const Notes::Note& note)
{
    if (store != nullptr)
        store->putNote (note);
}

void MasterRunner::forgetNote (std::int64_t id)
{
    if (store != nullptr)
        store->forgetNote (id);
}

void MasterRunner::putDraft (const Notes::Draft& draft)
{
    if (store != nullptr)
        store->putDraft (draft);
}

void MasterRunner::forgetDraft (const Notes::Track& track)
{
    if (store != nullptr)
        store->forgetDraft (track);
}
} // namespace tamblet::brimvale
