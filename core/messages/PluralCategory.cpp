#include "core/messages/PluralCategory.h"

#include "core/messages/DecimalDigits.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
// CLDR's operands of a shown number: i, the integer digits (only their last six are ever needed
// besides i = 0 and i = 1), and v and f, the count and the value of the fraction digits.
struct Operands
{
    std::string_view i;      ///< integer digits without leading zeros; empty for 0
    bool fractionShown;      ///< v != 0
    bool fractionNonZero;    ///< f != 0

    int lastDigits (std::size_t count) const noexcept
    {
        int value = 0;
        for (std::size_t k = i.size() > count ? i.size() - count : 0; k < i.size(); ++k)
            value = value * 10 + (i[k] - '0');
        return value;
    }

    bool iIs (int value) const noexcept { return i.size() <= 1 && lastDigits (1) == value; }
    bool nIs (int value) const noexcept { return iIs (value) && ! fractionNonZero; }

    // e = 0 and i != 0 and i % 1000000 = 0 and v = 0: a whole number of millions.
    bool millions() const noexcept { return ! fractionShown && i.size() >= 7 && lastDigits (6) == 0; }
};

Operands operandsOf (std::string_view integer, std::string_view fraction) noexcept
{
    const std::size_t firstNonZero = std::min (integer.find_first_not_of ('0'), integer.size());
    return { integer.substr (firstNonZero), ! fraction.empty(), fraction.find_first_not_of ('0') != std::string_view::npos };
}

bool within (int value, int low, int high) noexcept
{
    return value >= low && value <= high;
}

// ru, uk and pl share the few rule: a last digit of 2..4 outside the teens.
bool slavicFew (const Operands& o) noexcept
{
    return within (o.lastDigits (1), 2, 4) && ! within (o.lastDigits (2), 12, 14);
}
} // namespace

PluralCategory pluralCategory (std::uint8_t language, std::string_view integer, std::string_view fraction) noexcept
{
    const Operands o = operandsOf (integer, fraction);
    switch (language)
    {
        case 0: // en
        case 1: // de
            return o.iIs (1) && ! o.fractionShown ? PluralCategory::one : PluralCategory::other;
        case 2: // ru
        case 3: // uk
            if (o.fractionShown)
                return PluralCategory::other;
            if (o.lastDigits (1) == 1 && o.lastDigits (2) != 11)
                return PluralCategory::one;
            return slavicFew (o) ? PluralCategory::few : PluralCategory::many;
        case 4: // cs
            if (o.fractionShown)
                return PluralCategory::many;
            if (o.iIs (1))
                return PluralCategory::one;
            return o.i.size() == 1 && within (o.lastDigits (1), 2, 4) ? PluralCategory::few : PluralCategory::other;
        case 5: // es
            if (o.nIs (1))
                return PluralCategory::one;
            return o.millions() ? PluralCategory::many : PluralCategory::other;
        case 6: // fr
        case 9: // pt
            if (o.iIs (0) || o.iIs (1))
                return PluralCategory::one;
            return o.millions() ? PluralCategory::many : PluralCategory::other;
        case 7: // it
            if (o.iIs (1) && ! o.fractionShown)
                return PluralCategory::one;
            return o.millions() ? PluralCategory::many : PluralCategory::other;
        case 8: // pl
            if (o.fractionShown)
                return PluralCategory::other;
            if (o.iIs (1))
                return PluralCategory::one;
            return slavicFew (o) ? PluralCategory::few : PluralCategory::many;
        case 10: // ro
            if (o.iIs (1))
                return o.fractionShown ? PluralCategory::few : PluralCategory::one;
            if (o.fractionShown || o.nIs (0))
                return PluralCategory::few;
            return within (o.lastDigits (2), 1, 19) ? PluralCategory::few : PluralCategory::other;
        case 11: // tr
            return o.nIs (1) ? PluralCategory::one : PluralCategory::other;
        default:
            return PluralCategory::other;
    }
}

PluralCategory pluralCategoryOf (const MessageArg& argument, std::uint8_t language) noexcept
{
    DecimalDigits digits;
    if (argument.kind == ArgKind::number)
    {
        if (! decimalDigits (argument.number, argument.decimals, digits))
            return PluralCategory::other;
    }
    else if (argument.kind == ArgKind::integer)
        integerDigits (argument.integer, digits);
    else
        return PluralCategory::other;
    return pluralCategory (language, digits.integer(), digits.fraction());
}
} // namespace vantrel::session
