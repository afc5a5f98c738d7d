/*
 * Checks how a progress reporter decides when to call back and how a false answer stops it. A
 * phase is begun first, which sets the total and the interval; tick and advance then move the done
 * count, and report and reportDone send a fraction directly. A scripted listener records the
 * calls, and its answers travel back as the return values. Once an answer is false, the reporter
 * refuses everything without calling again.
 */
#include "core/chain/ProgressReporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vantrel::session;

namespace
{
/** Records every call and answers from a script: true once the script runs out. */
struct Listener
{
    std::vector<ProgressPhase> calls;
    std::vector<bool> answers;

    // A static function has no object, so the listener's address travels through the integer user
    // value and is cast back here. The phase is stored by value, which lets tests inspect it after
    // the call has returned.
    static bool callback (std::uint64_t user, const ProgressPhase& phase, std::uint32_t, std::uint32_t)
    {
        auto& self = *reinterpret_cast<Listener*> (static_cast<std::uintptr_t> (user));
        self.calls.push_back (phase);
        // The call is already recorded, so the size is its number counted from 1: the second call
        // reads answers[1].
        return self.calls.size() <= self.answers.size() ? self.answers[self.calls.size() - 1] : true;
    }

    // The reporter keeps this object's address, so the listener must outlive it and must not be
    // moved or copied elsewhere in between.
    ProgressReporter reporter()
    {
        ProgressReporter r;
        r.callback = &Listener::callback;
        r.user = static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (this));
        return r;
    }
};
} // namespace

TEST (ProgressReporter, IntervalIsOneTwoHundredthOfTheFrames)
{
    struct Case
    {
        std::int64_t frames, interval;
    };
    // The division drops the remainder, so 399 / 200 gives 1 and 400 / 200 gives 2. Counts below
    // 200, including zero and negative ones, are held at 1.
    for (const Case c : { Case { 100, 1 }, { 100000, 500 }, { 0, 1 }, { -5, 1 }, { 399, 1 }, { 400, 2 } })
    {
        ProgressReporter r;
        EXPECT_TRUE (r.beginPhase (2, 1, 12, 10, c.frames));
        EXPECT_EQ (r.interval, c.interval) << c.frames;
    }
}

TEST (ProgressReporter, ACancelledReporterStaysCancelledWithoutCallingBack)
{
    Listener l;
    // beginPhase uses up the first answer and the first tick the second, so the cancel comes from
    // that tick.
    l.answers = { true, false };
    ProgressReporter r = l.reporter();
    EXPECT_TRUE (r.beginPhase (2, 1, 12, 4, 800));
    EXPECT_FALSE (r.tick());
    ASSERT_EQ (l.calls.size(), 2u);
    EXPECT_TRUE (r.cancelled);
    EXPECT_FALSE (r.tick());
    EXPECT_FALSE (r.advance (1));
    EXPECT_FALSE (r.report (0.5, nullptr));
    EXPECT_FALSE (r.reportDone (nullptr));
    EXPECT_FALSE (r.beginPhase (3, 1, 1, 4, 800));
    EXPECT_EQ (l.calls.size(), 2u);
}

TEST (ProgressReporter, WithoutACallbackEveryCallAnswersTrue)
{
    ProgressReporter r;
    EXPECT_TRUE (r.beginPhase (2, 1, 12, 3, 600));
    // Five ticks against a total of 3 show that running past the end is not an error.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (r.tick());
    EXPECT_TRUE (r.advance (1000));
    EXPECT_TRUE (r.report (0.5, nullptr));
    EXPECT_TRUE (r.reportDone (nullptr));
    EXPECT_FALSE (r.cancelled);
}

TEST (ProgressReporter, BeginPhaseReportsThePhaseAtZero)
{
    Listener l;
    ProgressReporter r = l.reporter();
    // Sends a fraction and a detail first, so that the checks below can show that neither leaks
    // into the new phase.
    r.report (0.7, &l);
    EXPECT_TRUE (r.beginPhase (3, 4, 12, -7, 100));
    EXPECT_EQ (r.total, 0);
    ASSERT_EQ (l.calls.size(), 2u);
    EXPECT_EQ (l.calls[1].phase, 3u);
    EXPECT_EQ (l.calls[1].index, 4u);
    EXPECT_EQ (l.calls[1].count, 12u);
    EXPECT_EQ (l.calls[1].fraction, 0.0);
    EXPECT_EQ (l.calls[1].detail, nullptr);
}

TEST (ProgressReporter, TickReportsEachUnitUpToTheTotal)
{
    Listener l;
    ProgressReporter r = l.reporter();
    r.beginPhase (2, 1, 12, 4, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (r.tick());
    // One call from beginPhase and four from tick; the last two of the six ticks are past the
    // total and stay silent.
    ASSERT_EQ (l.calls.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ (l.calls[i].fraction, static_cast<double> (i) / 4.0);
    EXPECT_EQ (r.done, 4);
}

TEST (ProgressReporter, AdvanceReportsOncePerIntervalAndNothingPastTheTotal)
{
    Listener l;
    ProgressReporter r = l.reporter();
    r.beginPhase (2, 1, 12, 1000, 1000); // interval 5
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (r.advance (1));
    EXPECT_EQ (l.calls.size(), 1u);
    EXPECT_TRUE (r.advance (1));
    ASSERT_EQ (l.calls.size(), 2u);
    EXPECT_EQ (l.calls[1].fraction, 0.005);
    // This jump goes past the total and sends nothing, so the listener last heard 0.005. The final
    // 1.0 has to come from reportDone.
    EXPECT_TRUE (r.advance (2000));
    EXPECT_TRUE (r.advance (10));
    EXPECT_EQ (l.calls.size(), 2u);
    EXPECT_TRUE (r.reportDone (&l));
    ASSERT_EQ (l.calls.size(), 3u);
    EXPECT_EQ (l.calls[2].fraction, 1.0);
    EXPECT_EQ (l.calls[2].detail, &l);
}
