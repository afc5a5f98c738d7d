#include "core/session/SessionReport.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <memory>

using namespace worksources;

namespace
{
SessionRequest targetRequest (const char* key)
{
    SessionRequest r = idRequest (RequestKind::setTarget);
    r.targetKey = key;
    return r;
}

/** A session with one finished master and its master's follow-up work done, so only a delivery
    would be left to do; the source analysis has ended, or was stopped half way when `stopped`. */
std::unique_ptr<Session> mastered (bool stopped, std::uint32_t& master)
{
    auto s = std::make_unique<Session>();
    static Source source = musicLike (5.0);
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    EXPECT_EQ (s->apply (targetRequest ("spotify")).code, notRejected);
    if (stopped)
    {
        for (int step = 0; step < 100000 && ! (s->stagesPlaced && s->state == SessionState::measured); ++step)
            s->run (1);
        EXPECT_EQ (s->apply (idRequest (RequestKind::cancel, s->analysisId)).code, notRejected);
        EXPECT_EQ (s->state, SessionState::analysisStopped);
    }
    else
    {
        runToEnd (*s);
        EXPECT_EQ (s->state, SessionState::analysed);
    }
    const SessionResult m = s->apply (idRequest (RequestKind::master));
    EXPECT_EQ (m.code, notRejected);
    master = m.id;
    for (int call = 0; call < 200000 && s->masterCount == 0; ++call)
        s->run (16);
    s->takeDeliveredPcm();
    for (int step = 0; step < 200000 && (s->deliveryRender != nullptr || s->reportRowsPending != 0); ++step)
        s->run (1);
    EXPECT_EQ (s->masterCount, 1u);
    return s;
}

OptionalByte flagOf (const Session& s)
{
    EXPECT_EQ (s.deliveryCount, 1u);
    return s.deliveries[0].analysisRunning;
}
} // namespace

// A queued delivery shows whether an analysis of the session holds it back, the source's or the
// excursions': grading waits until the analyses have ended, and the row says so until it starts.
TEST (DeliveryWait, AQueuedDeliveryShowsTheAnalysisThatHoldsItBack)
{
    struct Case
    {
        const char* what;
        bool stopped;
        SessionRequest starts;  // a request that sets an analysis running
    };
    SessionRequest louder = idRequest (RequestKind::setLevels);
    louder.levels.lufs = -3.0;  // far louder than the target: the excursion threshold moves
    louder.levels.setLufs = 1;
    const Case cases[] {
        { "the source analysis restarted", true, idRequest (RequestKind::restartAnalysis) },
        { "the excursions for louder levels", false, louder },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::uint32_t master = 0;
        auto s = mastered (c.stopped, master);
        ASSERT_EQ (s->excursionId, 0u);
        ASSERT_EQ (s->analysisId, 0u);

        ASSERT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, notRejected);
        EXPECT_TRUE (flagOf (*s).present);
        EXPECT_EQ (flagOf (*s).value, 0);

        ASSERT_EQ (s->apply (c.starts).code, notRejected);
        ASSERT_TRUE (s->analysisId != 0 || s->excursionId != 0);
        EXPECT_TRUE (flagOf (*s).present);
        EXPECT_EQ (flagOf (*s).value, 1);
        // The session's report hands the same rows to its reader.
        SessionReport report = sessionReport (*s);
        ASSERT_EQ (report.deliveries.size(), 1u);
        EXPECT_TRUE (report.deliveries[0].analysisRunning.present);
        EXPECT_EQ (report.deliveries[0].analysisRunning.value, 1);
        destroySessionReport (report);

        bool sawEnded = false;
        for (int step = 0; step < 200000 && s->deliveries[0].started == 0; ++step)
        {
            s->run (1);
            if (s->deliveries[0].started != 0)
                break;
            const OptionalByte flag = flagOf (*s);
            const bool analysing = s->excursionId != 0 || s->analysisId != 0;
            ASSERT_TRUE (flag.present);
            ASSERT_EQ (flag.value, analysing ? 1 : 0);
            sawEnded = sawEnded || ! analysing;
        }
        ASSERT_EQ (s->deliveries[0].started, 1);
        EXPECT_TRUE (sawEnded);
        // A grading row no longer waits.
        EXPECT_FALSE (flagOf (*s).present);
    }
}
