/*
 * Checks that createSession hands out a session with its defaults when the build identity and the
 * floating-point environment are accepted, and otherwise a status with a null session. It also
 * covers the exact whole-number test and the inputs and readiness of a Session. The floating-point
 * settings belong to the thread, so a test that changes them puts them back before it expects
 * anything, then creates once more to show that the refusal left nothing behind.
 */
#include "core/session/CreateSession.h"

#include "core/chain/TargetParams.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace vantrel::session;

namespace
{
// Stands for a number that has not been given. NaN is not equal even to itself, so it has to be
// tested with isnan and never with EXPECT_EQ.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (CreateSession, DefaultEnvironmentMakesAFreshSession)
{
    CreateSessionResult made = createSession();
    ASSERT_EQ (made.status, CreateStatus::made);
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE (made.session, nullptr);
    const Session& s = *made.session;
    EXPECT_EQ (s.state, SessionState::noSource);
    EXPECT_EQ (s.phase(), 0);
    EXPECT_EQ (s.eventCount(), 0u);
    EXPECT_EQ (s.masterRun (0), nullptr);
    EXPECT_EQ (s.masterCount, 0u);
    EXPECT_EQ (s.deliveryCount, 0u);
    EXPECT_EQ (s.stateBeforeStop, SessionState::measuring);
    EXPECT_EQ (s.generation, 0u);
    EXPECT_EQ (s.settings.targetIndex, engineTuning()->defaultRow);
    // 2^53 - 1 is also the largest value exactUint64RoundTrip accepts, so the limit can pass
    // through a double unchanged.
    EXPECT_EQ (s.limits.memoryLimitBytes, (std::uint64_t { 1 } << 53) - 1);
    EXPECT_EQ (s.limits.rateLimitHz, 0xFFFFFFFFu);
    EXPECT_EQ (s.limits.offeredStages, 511u);
    EXPECT_EQ (s.limits.workLimit, (std::uint64_t { 1 } << 53) - 1);
    for (double input : { s.drive, s.optionalLimit, s.targetLufs, s.ceilingDbTp })
        EXPECT_TRUE (std::isnan (input));
    for (const Finding& f : s.findings.slots)
    {
        EXPECT_EQ (f.state, FindingState::notGraded);
        EXPECT_EQ (f.reason, MeasureReason::pending);
        EXPECT_EQ (f.findingClass, config::FindingClass::note);
        EXPECT_EQ (f.severity, 0.0);
    }
}

TEST (CreateSession, TheMasterOptionsHoldNoRule)
{
    // Copied by value, so the checks below do not depend on how long the temporary result keeps
    // its session.
    const LandingRules o = createSession().session->masterOptions;
    // Kept in the same order as the expected values. A failure prints the index only: 5, for
    // example, is floorLufs with -14.
    const double numbers[] = { o.lambda, o.slopeMin, o.limiterPushDb, o.gainOffsetDb, o.stepDb, o.floorLufs, o.overLimit, o.halfStepDb,
                               o.pumpCapDb, o.ceilingLufs, o.asIsAtLufs, o.asIsLimiterMaxDb, o.asIsGainMaxDb, o.damageMax, o.targetLufs,
                               o.quietLimiterMaxDb, o.approachWithinLu, o.fixedGainDb };
    const double expected[] = { unset, unset, unset, 1.0, 1.0, -14.0, 15.0, unset, unset, unset, unset, 1.0, 1.0, unset, unset, 2.0, 0.05, unset };
    for (std::size_t i = 0; i < std::size (numbers); ++i)
    {
        if (std::isnan (expected[i]))
            EXPECT_TRUE (std::isnan (numbers[i])) << i;
        else
            EXPECT_EQ (numbers[i], expected[i]) << i;
    }
    // One sum covers five fields; as long as none is negative it is zero only when each of them
    // is.
    EXPECT_EQ (o.familyOption + o.ruleRead + o.ruleFlag + o.bypass + o.quiet, 0);
    EXPECT_EQ (o.flagA, 1);
    EXPECT_EQ (o.approach, config::CeilingApproach::whole);
    EXPECT_EQ (o.approachProbes, 0);
}

TEST (CreateSession, AnotherBuildIdentityIsRefused)
{
    BuildIdentity other = coreBuildIdentity();
    // Flipping the lowest bit is the smallest possible difference, and it is enough for a refusal.
    other.first ^= 1;
    const CreateSessionResult made = createSession (other);
    EXPECT_EQ (made.status, CreateStatus::otherBuild);
    EXPECT_EQ (made.session, nullptr);

    other = coreBuildIdentity();
    other.second ^= 1; // only the first word is compared
    EXPECT_EQ (createSession (other).status, CreateStatus::made);
}

TEST (CreateSession, RoundingOtherThanToNearestIsRefused)
{
    for (int mode : { FE_UPWARD, FE_TOWARDZERO })
    {
        const int saved = std::fegetround();
        ASSERT_EQ (std::fesetround (mode), 0);
        const CreateSessionResult made = createSession();
        // Rounding is restored before the expectations, so that neither they nor a later test run
        // in the changed mode.
        std::fesetround (saved);
        EXPECT_EQ (made.status, CreateStatus::floatEnvironment) << mode;
        EXPECT_EQ (made.session, nullptr);
    }
    EXPECT_EQ (createSession().status, CreateStatus::made);
}

#if defined(__x86_64__) || defined(__i386__)
TEST (CreateSession, FlushToZeroAndDenormalsAreZeroAreRefused)
{
    for (unsigned bits : { 0x8000u, 0x0040u })
    {
        const unsigned saved = _mm_getcsr();
        // The bit is or-ed onto the saved register, 0x8000 for flush to zero and 0x0040 for
        // denormals are zero, so that only this one switch differs from a usable environment.
        _mm_setcsr (saved | bits);
        const CreateSessionResult made = createSession();
        _mm_setcsr (saved);
        EXPECT_EQ (made.status, CreateStatus::floatEnvironment) << bits;
        EXPECT_EQ (made.session, nullptr);
    }
    EXPECT_EQ (createSession().status, CreateStatus::made);
}
#endif

TEST (CreateSession, ExactRoundTripAcceptsOnlyWholeNumbersBelowTwoToThe53)
{
    struct Case
    {
        double x;
        bool exact;
    };
    // 2^53 is refused although it is a whole number: 2^53 + 1 rounds to the same double, so the
    // value no longer tells which integer was meant. Negative zero equals 0.0 by value, so a plain
    // comparison would let it through. The last case is the smallest denormal.
    const Case cases[] = { { 0.0, true },        { -0.0, false },    { 1.0, true },  { 0.5, false },
                           { 9007199254740991.0, true }, { 9007199254740992.0, false }, { -1.0, false },
                           { unset, false },       { inf, false },     { 0x1p-1074, false } };
    for (const Case& c : cases)
        EXPECT_EQ (exactUint64RoundTrip (c.x), c.exact) << c.x;
}

TEST (Session, PerJobInputsAndTargetAccessors)
{
    Session s;
    s.setDrive (2.5);
    EXPECT_EQ (s.drive, 2.5);
    // The two values are independent: an unset ceiling is stored as such beside a real target.
    s.setTargetLoudnessAndCeiling (-14.0, unset);
    EXPECT_EQ (s.targetLufs, -14.0);
    EXPECT_TRUE (std::isnan (s.ceilingDbTp));

    for (double x : { inf, -inf, unset })
    {
        // A finite value goes in first, so the test sees that a value that is not finite clears
        // the old one instead of being ignored.
        s.setOptionalLimit (-3.0);
        s.setOptionalLimit (x);
        EXPECT_TRUE (std::isnan (s.optionalLimit)) << x;
    }
    s.setOptionalLimit (-1.5);
    EXPECT_EQ (s.optionalLimit, -1.5);

    // The accessor must agree with the row that settings.targetIndex selects, whichever row is the
    // default.
    const TargetParams row = readTargetParams (*engineTuning(), s.settings.targetIndex);
    const TargetClassAndLufs target = s.targetClassAndLufs();
    EXPECT_EQ (target.targetClass, row.targetClass);
    EXPECT_EQ (target.lufs, row.lufs.toDouble());

    // Readiness takes both fields: chainReady alone is not enough, and it needs chainState at 3 as
    // well.
    EXPECT_FALSE (s.reportReady());
    s.chainReady = 1;
    EXPECT_FALSE (s.reportReady());
    s.chainState = 3;
    EXPECT_TRUE (s.reportReady());
}
