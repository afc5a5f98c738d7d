// A master whose engine cannot get its memory although the budget allowed it: this binary
// replaces the global operator new so that, while armed, every allocation of at least 1 MiB
// fails (the engine's set-up asks for its render buffers in such pieces; the session's own
// records are far smaller). The master must fail with one memory failure and the session go on.
#include "core/messages/MessageIds.h"
#include "tests/support/RefusingAllocator.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<long> refusedAllocations { 0 };
constexpr std::size_t largeAllocation = std::size_t { 1 } << 20;

bool refuseLargeWhileArmed (std::size_t size) noexcept
{
    if (armed.load (std::memory_order_relaxed) && size >= largeAllocation)
    {
        ++refusedAllocations;
        return true;
    }
    return false;
}

[[maybe_unused]] const bool ruleInstalled = (refusingallocator::install (refuseLargeWhileArmed), true);
} // namespace

using namespace worksources;

TEST (MasterMemory, AnEngineThatCannotBeSetUpFailsItsMasterAndTheNextQueuedOneRuns)
{
    auto s = std::make_unique<Session>();
    Source source = sine (2, 12.0, 440.0, -20.0);
    ASSERT_EQ (s->apply (loadRequest (source)).code, notRejected);
    runToEnd (*s);
    ASSERT_EQ (s->state, SessionState::analysed);

    const std::uint32_t first = s->apply (masterRequest (1)).id;
    const SessionResult r = s->apply (masterRequest (2));
    const std::uint32_t third = s->apply (masterRequest (3)).id;
    ASSERT_EQ (r.code, notRejected);
    ASSERT_TRUE (s->isQueuedMaster (r.id));
    SessionRequest cancel;
    cancel.kind = RequestKind::cancel;
    cancel.jobId = first;
    ASSERT_EQ (s->apply (cancel).code, notRejected);

    // The second master's turn comes with the large allocations failing.
    armed = true;
    s->run (1);
    armed = false;
    EXPECT_GT (refusedAllocations.load(), 0);

    int failures = 0;
    for (const SessionEvent& e : eventsOf (*s))
    {
        if (e.kind != EventKind::failed)
            continue;
        ++failures;
        EXPECT_EQ (e.itemId, r.id);
        EXPECT_EQ (e.failureClass, 3);
        EXPECT_EQ (e.failure.message.id, messageId::sessionMemory);
    }
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (s->masterActive, 0);
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->masterEngineBytes, 0u);
    EXPECT_EQ (s->runs[0].identity.masterId, 0u);

    // The session goes on: the third master begins with its engine.
    s->run (1);
    EXPECT_EQ (s->masterActive, 1);
    EXPECT_EQ (s->activeMasterId, third);
    EXPECT_NE (s->engineHolder, nullptr);
    EXPECT_EQ (s->queuedMasterCount, 0u);
}
