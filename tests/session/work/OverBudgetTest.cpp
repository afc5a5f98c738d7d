// A master whose every render needs more limiting than its budget delivers the gentlest of them,
// and its landing note says how far over the budget the limiter went.
#include "core/messages/MessageIds.h"
#include "core/session/EngineHolder.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace worksources;

namespace
{
/** A two-tone bed at `bedDb` (-infinity: silence between the bursts) with a short bass burst
    peaking at `burstDb` every second: the limiter must work hard on the bursts to bring the
    master up. */
Source bursts (double bedDb, double burstDb)
{
    Source s;
    const auto frames = static_cast<std::size_t> (10.0 * s.rate);
    s.channels.assign (2, std::vector<float> (frames));
    constexpr double twoPi = 6.283185307179586;
    const double bed = 0.5 * std::pow (10.0, bedDb / 20.0);
    const double burst = std::pow (10.0, burstDb / 20.0);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / s.rate;
        const double into = std::fmod (t, 1.0);
        const double fade = into < 0.01 ? 1.0 : into < 0.1 ? std::pow (10.0, -55.0 * (into - 0.01)) : 0.0;
        const double bass = burst * fade * std::sin (twoPi * 100.0 * into);
        s.channels[0][i] = static_cast<float> (bed * std::sin (twoPi * 700.0 * t) + bass);
        s.channels[1][i] = static_cast<float> (bed * std::sin (twoPi * 1050.0 * t) + bass);
    }
    return s;
}

struct Mastered
{
    std::vector<EngineMessage> notes;
    const MasterRecord* master = nullptr;
};

/** Masters `source` for `targetKey` to its masterFinished. With `passes` above 0 the gain search
    may render only that many probes: a search whose first probe is over its budget then has no
    room left to find one within it (with the twelve a plan grants, these sources always find one). */
Mastered master (Session& s, Source& source, const char* targetKey, std::int32_t passes)
{
    Mastered run;
    EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = targetKey;
    EXPECT_EQ (s.apply (target).code, notRejected);
    runToEnd (s);
    const SessionResult r = s.apply (masterRequest (4));
    EXPECT_EQ (r.code, notRejected);

    bool armed = passes <= 0;
    for (int call = 0; call < 400000; ++call)
    {
        if (! armed && s.engineHolder != nullptr && s.engineHolder->engine.search.state != GainSearchState::notStarted)
        {
            s.engineHolder->engine.search.settings.maxPasses = passes;
            armed = true;
        }
        s.run (armed ? 16 : 1);
        for (const SessionEvent& e : eventsOf (s))
        {
            if (e.itemId != r.id)
                continue;
            if (e.kind == EventKind::note)
                run.notes.push_back (e.note.message);
            if (e.kind == EventKind::masterFinished)
            {
                run.master = &s.masters[s.masterCount - 1];
                return run;
            }
        }
    }
    return run;
}

std::vector<EngineMessage> notesOf (const Mastered& run, std::uint16_t id)
{
    std::vector<EngineMessage> out;
    for (const EngineMessage& m : run.notes)
        if (m.id == id)
            out.push_back (m);
    return out;
}
} // namespace

TEST (OverBudget, TheGentlestRenderOverTheBudgetIsDeliveredAndItsTakeTold)
{
    struct Case
    {
        const char* name;
        double bedDb;
        double burstDb;
        const char* target;
        std::int32_t passes;         ///< 0: as many as the plan grants
        std::uint16_t overBudget;    ///< the note expected, 0 none
        double budgetDb;             ///< the limiter budget the note names
    };
    constexpr double silent = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "max mode, one probe over the budget", -16.0, -9.0, "maxClean", 1, messageId::masterMaxOverBudget, 0.5 },
        { "max mode, room to get within the budget", -16.0, -9.0, "maxClean", 0, 0, 0.5 },
        { "target, one probe over the budget", silent, -9.0, "spotify", 1, messageId::masterLandingOverBudget, 4.0 },
        { "target, room to get within the budget", silent, -9.0, "spotify", 0, 0, 4.0 },
    };
    const auto check = [] (const Case& c) {
        Source source = bursts (c.bedDb, c.burstDb);
        Session s;
        const Mastered run = master (s, source, c.target, c.passes);
        ASSERT_NE (run.master, nullptr);
        const std::vector<EngineMessage> maxOver = notesOf (run, messageId::masterMaxOverBudget);
        const std::vector<EngineMessage> landingOver = notesOf (run, messageId::masterLandingOverBudget);
        const LandingOutcome& landing = run.master->landing.outcome;
        if (c.overBudget == 0)
        {
            EXPECT_TRUE (maxOver.empty());
            EXPECT_TRUE (landingOver.empty());
            EXPECT_NE (run.master->result.block.modeVerdict, ModeVerdict::overBudget);
            return;
        }

        // The one probe is the render delivered; its limiter P95 is the take the note tells.
        ASSERT_EQ (landing.passRecordCount, 1u);
        const PassRecord& kept = landing.passRecords[0];
        ASSERT_TRUE (kept.extraValid);
        EXPECT_EQ (kept.overLimiterBudget, 1);
        EXPECT_GT (kept.extra, c.budgetDb);

        const bool maxMode = c.overBudget == messageId::masterMaxOverBudget;
        ASSERT_EQ ((maxMode ? maxOver : landingOver).size(), 1u);
        EXPECT_TRUE ((maxMode ? landingOver : maxOver).empty());
        EXPECT_TRUE (notesOf (run, messageId::masterLandingBudget).empty()) << "the budget was not kept";
        EXPECT_TRUE (notesOf (run, messageId::masterMaxBudget).empty());
        const EngineMessage& note = (maxMode ? maxOver : landingOver)[0];
        ASSERT_EQ (note.count, 4);
        const double over = note.arguments[maxMode ? 2 : 3].number;
        const double budget = note.arguments[maxMode ? 3 : 2].number;
        EXPECT_EQ (budget, c.budgetDb);
        // Shown in tenths rounded up, so never under the take nor at the budget.
        EXPECT_GE (over, kept.extra - 1e-9);
        EXPECT_LT (over, kept.extra + 0.1);
        EXPECT_GT (over, c.budgetDb);
        if (maxMode)
            EXPECT_EQ (run.master->result.block.modeVerdict, ModeVerdict::overBudget);
        else
        {
            EXPECT_EQ (landing.kind, LandingOutcome::Kind::unreachable);
            EXPECT_EQ (landing.limitKind, LandingOutcome::LimitKind::limiter);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        check (c);
    }
}
