#include "core/messages/DecimalDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
constexpr int largestDecimals = 9;

// The shortest decimal form of a double that reads back as the same double, as its significand
// digits and the power of ten of the first one.
struct ShortestForm
{
    char significand[24];
    int count = 0;
    int exponent = 0;
};

// The shortest round-trip form is what std::to_chars without a precision writes, in no locale;
// its scientific form is "d[.ddd]e±xx".
ShortestForm shortestForm (double magnitude) noexcept
{
    char text[40];
    const auto written = std::to_chars (text, text + sizeof text, magnitude, std::chars_format::scientific);
    ShortestForm form;
    const char* p = text;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            form.significand[form.count++] = *p;
    int exponent = 0;
    bool negativeExponent = false;
    if (p < written.ptr)
        ++p;
    if (p < written.ptr && (*p == '-' || *p == '+'))
        negativeExponent = *p++ == '-';
    for (; p < written.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    form.exponent = negativeExponent ? -exponent : exponent;
    return form;
}
} // namespace

bool DecimalDigits::isZero() const noexcept
{
    const auto shown = digits.begin() + integerCount + fractionCount;
    return std::all_of (digits.begin(), shown, [] (char c) { return c == '0'; });
}

bool decimalDigits (double value, int decimals, DecimalDigits& out) noexcept
{
    if (! std::isfinite (value) || decimals < 0 || decimals > largestDecimals)
        return false;

    const ShortestForm form = shortestForm (std::fabs (value));
    const int e = form.exponent;
    auto digitAt = [&form] (int index) { return index >= 0 && index < form.count ? form.significand[index] : '0'; };

    // A guard digit in front takes the carry out of the top (999.96 at one place is 1000.0).
    char* d = out.digits.data();
    int n = 0;
    d[n++] = '0';
    for (int power = std::max (e, 0); power >= -decimals; --power)
        d[n++] = digitAt (e - power);

    const int firstDropped = e + decimals + 1;
    if (firstDropped >= 0 && firstDropped < form.count && form.significand[firstDropped] >= '5')
    {
        int i = n - 1;
        for (; d[i] == '9'; --i)
            d[i] = '0';
        ++d[i];
    }

    if (d[0] == '0')
    {
        std::memmove (d, d + 1, static_cast<std::size_t> (n - 1));
        --n;
    }
    out.integerCount = static_cast<std::uint16_t> (n - decimals);
    out.fractionCount = static_cast<std::uint16_t> (decimals);
    out.negative = std::signbit (value) && ! out.isZero();
    return true;
}

void integerDigits (std::int64_t value, DecimalDigits& out) noexcept
{
    // Negated as unsigned, so the most negative value keeps its nineteen digits.
    std::uint64_t magnitude = static_cast<std::uint64_t> (value);
    if (value < 0)
        magnitude = 0 - magnitude;

    char reversed[20];
    int n = 0;
    do
    {
        reversed[n++] = static_cast<char> ('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    for (int i = 0; i < n; ++i)
        out.digits[static_cast<std::size_t> (i)] = reversed[n - 1 - i];
    out.integerCount = static_cast<std::uint16_t> (n);
    out.fractionCount = 0;
    out.negative = value < 0;
}

int signOf (double value) noexcept
{
    if (value == 0.0)
        return 0;
    return std::signbit (value) ? -1 : 1;
}
} // namespace vantrel::session
