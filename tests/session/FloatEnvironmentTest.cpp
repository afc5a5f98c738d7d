/*
 * Checks that checkFloatEnvironment returns true when the thread's floating-point settings are
 * unusable, and that resetFloatEnvironment makes them usable again. The tests of the check save
 * and restore the settings themselves, while the last test relies on the reset to do so.
 */
#include "core/session/FloatEnvironment.h"

#include <gtest/gtest.h>

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace vantrel::session;

TEST (FloatEnvironment, DefaultEnvironmentIsUsable)
{
    EXPECT_FALSE (checkFloatEnvironment());
}

TEST (FloatEnvironment, RoundingOtherThanToNearestIsUnusable)
{
    for (int mode : { FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD })
    {
        const int saved = std::fegetround();
        ASSERT_EQ (std::fesetround (mode), 0);
        // The answer is kept in a variable so that normal rounding is back before the expectation
        // runs.
        const bool unusable = checkFloatEnvironment();
        std::fesetround (saved);
        EXPECT_TRUE (unusable) << mode;
    }
    EXPECT_FALSE (checkFloatEnvironment());
}

#if defined(__x86_64__) || defined(__i386__)
// Each MXCSR switch alone is caught, and the check reads it on the calling thread at run time.
TEST (FloatEnvironment, FlushToZeroAndDenormalsAreZeroAreUnusable)
{
    struct Case
    {
        unsigned bits;
        const char* name;
    };
    // 0x2000 changes the rounding of the SSE unit only. The x87 control word still says nearest,
    // so a check that looked there alone would miss it.
    const Case cases[] = { { 0x8000u, "flush to zero" }, { 0x0040u, "denormals are zero" }, { 0x8040u, "both" },
                           { 0x2000u, "SSE rounding down" } };
    for (const auto& c : cases)
    {
        const unsigned saved = _mm_getcsr();
        _mm_setcsr (saved | c.bits);
        const bool unusable = checkFloatEnvironment();
        _mm_setcsr (saved);
        EXPECT_TRUE (unusable) << c.name;
    }
    EXPECT_FALSE (checkFloatEnvironment());
}
#endif

// The reset undoes every setting a host may leave behind, each alone and all together.
TEST (FloatEnvironment, ResetRestoresTheUsableEnvironment)
{
    const int roundings[] = { FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD, FE_TONEAREST };
    for (int mode : roundings)
    {
        std::fesetround (mode);
#if defined(__x86_64__) || defined(__i386__)
        // 0x4000 sets SSE rounding to up on top of the mode chosen above; with downward, 0x2000,
        // the two bits together mean toward zero. Even the round with FE_TONEAREST therefore has
        // something to undo.
        _mm_setcsr (_mm_getcsr() | 0x8000u | 0x0040u | 0x4000u);
#endif
        resetFloatEnvironment();
        EXPECT_FALSE (checkFloatEnvironment()) << mode;
        EXPECT_EQ (std::fegetround(), FE_TONEAREST);
    }
}
