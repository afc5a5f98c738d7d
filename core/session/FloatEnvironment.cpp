#include "core/session/FloatEnvironment.h"

#include <cfenv>
#include <cfloat>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vantrel::session
{
namespace
{
// Operands pass through volatile memory so that no test can be folded at compile time.
volatile double doubleMin = DBL_MIN;
volatile double doubleTrueMin = 0x1p-1074;
volatile double doubleHalf = 0.5;
volatile double doubleScale = 0x1p60;
volatile double doubleOne = 1.0;
volatile double doubleStep = 0x1.8p-53; // 0.75 × 2^-52, three quarters of an ulp of 1
volatile float floatMin = FLT_MIN;
volatile float floatTrueMin = 0x1p-149f;
volatile float floatHalf = 0.5f;
volatile float floatScale = 0x1p60f;
volatile float floatOne = 1.0f;
volatile float floatStep = 0x1.8p-24f; // 0.75 × 2^-23

bool arithmeticIsUsable() noexcept
{
    const double dMin = doubleMin, dTrueMin = doubleTrueMin, dHalf = doubleHalf, dScale = doubleScale;
    const double dOne = doubleOne, dStep = doubleStep;
    const float fMin = floatMin, fTrueMin = floatTrueMin, fHalf = floatHalf, fScale = floatScale;
    const float fOne = floatOne, fStep = floatStep;

    volatile double d1 = dMin * dHalf;      // a subnormal result survives
    volatile double d2 = dTrueMin * dScale; // a subnormal input is not read as zero
    volatile double d3 = dOne + dStep;      // ties and above round up: to nearest, not down or to zero
    volatile double d4 = -dOne - dStep;     // and not up or to zero
    volatile float f1 = fMin * fHalf;
    volatile float f2 = fTrueMin * fScale;
    volatile float f3 = fOne + fStep;
    volatile float f4 = -fOne - fStep;

    return d1 > 0.0 && d2 > 0.0 && d3 > dOne && d4 < -dOne && f1 > 0.0f && f2 > 0.0f && f3 > fOne && f4 < -fOne;
}
} // namespace

bool checkFloatEnvironment() noexcept
{
    bool unusable = ! arithmeticIsUsable();
    if (std::fegetround() != FE_TONEAREST)
        unusable = true;
#if defined(__x86_64__) || defined(__i386__)
    // fegetround reads the x87 control word; the core computes in SSE, whose MXCSR carries its
    // own rounding field and the flush-to-zero (bit 15) and denormals-are-zero (bit 6) switches.
    constexpr unsigned flushToZero = 0x8000u;
    constexpr unsigned denormalsAreZero = 0x0040u;
    constexpr unsigned roundingField = 0x6000u;
    if ((_mm_getcsr() & (flushToZero | denormalsAreZero | roundingField)) != 0)
        unusable = true;
#endif
    return unusable;
}

void resetFloatEnvironment() noexcept
{
    std::fesetenv (FE_DFL_ENV);
    std::fesetround (FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    // The default environment need not clear the SSE switches, so clear them here: flush-to-zero,
    // denormals-are-zero and the rounding field; every exception stays masked.
    constexpr unsigned flushToZero = 0x8000u;
    constexpr unsigned denormalsAreZero = 0x0040u;
    constexpr unsigned roundingField = 0x6000u;
    constexpr unsigned exceptionMasks = 0x1F80u;
    _mm_setcsr ((_mm_getcsr() & ~(flushToZero | denormalsAreZero | roundingField)) | exceptionMasks);
#endif
}
} // namespace vantrel::session
