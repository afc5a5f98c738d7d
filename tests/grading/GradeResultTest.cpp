#include "core/grading/DamagePlan.h"
#include "core/grading/GradeResult.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vantrel::session;

namespace
{
// The windows counted one by one, the way the grader opens them as it walks the render.
std::int64_t windowsOneByOne (std::int64_t frames48, std::int64_t hopFrames, std::int64_t slots)
{
    std::int64_t count = 0;
    for (std::int64_t e = 0; e * hopFrames < frames48; ++e)
        if (opensDamageWindow (e, frames48, hopFrames, slots))
            ++count;
    return count;
}
} // namespace

TEST (GradeResult, UnchangedSourceIsGradeFiveWithOdgZero)
{
    GradeResult r;
    r.reason = MeasureReason::needNotAbove3;
    unchangedSourceGrade (44100, 7938000, r);

    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.reason, MeasureReason::none);
    EXPECT_EQ (r.windowStatus, 2);
    EXPECT_EQ (r.grade, 5u);
    ASSERT_TRUE (r.worstOdg.present);
    EXPECT_EQ (r.worstOdg.value, 0.0);
    EXPECT_FALSE (r.distortionIndex.present);
    ASSERT_TRUE (r.worstStartSeconds.present);
    EXPECT_EQ (r.worstStartSeconds.value, 0.0);
    EXPECT_EQ (r.gradedWindows, 35u);
    EXPECT_EQ (r.belowFloorWindows, 0u);
    EXPECT_EQ (r.ungradedWindows, 0u);
    ASSERT_TRUE (r.belowFloorShare.present);
    EXPECT_EQ (r.belowFloorShare.value, 0.0);
    ASSERT_TRUE (r.loudnessDifferenceLu.present);
    EXPECT_EQ (r.loudnessDifferenceLu.value, 0.0);
    EXPECT_EQ (r.windowSeconds, 10.0);
    EXPECT_EQ (r.hopSeconds, 5.0);
}

TEST (GradeResult, UnchangedSourceCountsTheWindowsAGradingOpens)
{
    struct Case
    {
        std::int32_t rate;
        std::int64_t frames;
        std::uint32_t windows;
    };
    const Case cases[] = {
        { 48000, 8640000, 35 },  // three minutes: windows 0..34
        { 44100, 7938000, 35 },  // the same three minutes, 8,640,000 frames at 48 kHz
        { 48000, 336000, 1 },    // seven seconds: window 0 only
        { 44100, 294000, 1 },
        { 48000, 480000, 1 },    // one whole window: the second would start its last hop at the end
        { 48000, 480001, 2 },
        { 96000, 960002, 2 },    // 480,001 frames at 48 kHz
        { 48000, 1, 1 },
        { 48000, 0, 1 },         // at least one
        { 44101, 8640000, 1 },   // a rate no grading serves
        { 0, 8640000, 1 },
        { 48000, -5, 1 },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.frames << " frames");
        GradeResult r;
        unchangedSourceGrade (c.rate, c.frames, r);
        EXPECT_EQ (r.gradedWindows, c.windows);

        // The count agrees with the windows a grading of the planned length opens one by one.
        const DamagePlan plan = damagePlan (c.rate, c.frames, 2, ChainLayout {});
        if (plan.valid != 0)
        {
            EXPECT_EQ (windowsOneByOne (plan.frames48, plan.hopFrames, plan.slots), c.windows);
            EXPECT_EQ (damageWindowCount (plan.frames48, plan.hopFrames, plan.slots), c.windows);
        }
    }
}

TEST (GradeResult, WindowsOpenWhileTheirLastHopStartsBeforeTheEnd)
{
    // Three minutes at 48 kHz in 10 s windows every 5 s: window 34 ends at the end, window 35
    // would start at 8,400,000 and its last hop at 8,640,000, the end.
    EXPECT_TRUE (opensDamageWindow (0, 8640000, 240000, 2));
    EXPECT_TRUE (opensDamageWindow (34, 8640000, 240000, 2));
    EXPECT_FALSE (opensDamageWindow (35, 8640000, 240000, 2));
    EXPECT_FALSE (opensDamageWindow (-1, 8640000, 240000, 2));
    EXPECT_TRUE (opensDamageWindow (0, 336000, 240000, 2));
    EXPECT_FALSE (opensDamageWindow (1, 336000, 240000, 2));
    EXPECT_EQ (damageWindowCount (8640000, 240000, 2), 35);
    EXPECT_EQ (damageWindowCount (8640000, 240000, 1), 36);
    EXPECT_EQ (damageWindowCount (8640000, 240000, 4), 33);
    EXPECT_EQ (damageWindowCount (0, 240000, 2), 0);
    EXPECT_EQ (damageWindowCount (10, 0, 2), 1);
}
