#include "core/tuning/Decimal.h"

namespace vantrel::session
{
namespace
{
constexpr std::int64_t twoTo53 = 9007199254740992;

std::int64_t powerOfTen (int n) noexcept
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::uint64_t magnitude (std::int64_t m) noexcept
{
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // 2^63 has no signed form.
    return m < 0 ? std::uint64_t (0) - static_cast<std::uint64_t> (m) : static_cast<std::uint64_t> (m);
}
} // namespace

bool Decimal::isExact() const noexcept
{
    return scale >= 1 && scale <= 9 && mantissa >= -twoTo53 && mantissa <= twoTo53 && (! negativeZero || mantissa == 0);
}

double Decimal::toDouble() const noexcept
{
    if (isExact())
    {
        if (negativeZero)
            return -0.0;
        return static_cast<double> (mantissa) / static_cast<double> (powerOfTen (scale));
    }
    return __builtin_nan ("");
}

int Decimal::compare (const Decimal& a, const Decimal& b) noexcept
{
    const bool aNegative = a.mantissa < 0;
    const bool bNegative = b.mantissa < 0;
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;

    std::uint64_t ma = magnitude (a.mantissa);
    std::uint64_t mb = magnitude (b.mantissa);
    // Scale the magnitude with more digits after the point down to the other's scale, one digit
    // at a time so that any difference of scales is safe; a remainder breaks a tie upwards.
    auto scaledDown = [] (std::uint64_t m, int digits, bool& remainder) {
        remainder = false;
        for (int i = 0; i < digits && m != 0; ++i)
        {
            remainder = remainder || m % 10 != 0;
            m /= 10;
        }
        return m;
    };
    // Magnitudes are compared first and the sign is applied at the end. For -1.25 and -1.2, 125 is
    // cut to 12 with a remainder, so the first magnitude is larger and the result becomes -1.
    int result = 0;
    if (a.scale >= b.scale)
    {
        bool remainder = false;
        const std::uint64_t truncated = scaledDown (ma, a.scale - b.scale, remainder);
        if (truncated != mb)
            result = truncated < mb ? -1 : 1;
        else
            result = remainder ? 1 : 0;
    }
    else
    {
        bool remainder = false;
        const std::uint64_t truncated = scaledDown (mb, b.scale - a.scale, remainder);
        if (truncated != ma)
            result = ma < truncated ? -1 : 1;
        else
            result = remainder ? -1 : 0;
    }
    return aNegative ? -result : result;
}

bool Decimal::isOnStep (const Decimal& value, const Decimal& origin, const Decimal& step) noexcept
{
    int n = value.scale;
    if (origin.scale > n)
        n = origin.scale;
    if (step.scale > n)
        n = step.scale;

    auto rescale = [n] (const Decimal& d, std::int64_t& out) {
        std::int64_t m = d.mantissa;
        for (int s = d.scale; s < n; ++s)
        {
            // This is the largest 64-bit value divided by ten; a mantissa above it cannot take
            // another digit, and the value then counts as off the step.
            if (magnitude (m) > 922337203685477580ull)
                return false;
            m *= 10;
        }
        out = m;
        return true;
    };
    std::int64_t v = 0, o = 0, s = 0;
    if (! rescale (value, v) || ! rescale (origin, o) || ! rescale (step, s))
        return false;
    // With both magnitudes below 2^62 the subtraction cannot overflow. For value 1.25, origin 0.5
    // and step 0.25 the mantissas are 125, 50 and 25, and 75 % 25 is 0.
    constexpr std::uint64_t limit = 4611686018427387903ull;
    if (magnitude (v) > limit || magnitude (o) > limit || s == 0)
        return false;
    return (v - o) % s == 0;
}
} // namespace vantrel::session
