/*
 * Finds a number by JSON syntax and converts it to the nearest double with fixed-size integer
 * arithmetic. The digits become a big numerator, and the decimal exponent multiplies either it or
 * a denominator by a power of ten. The binary exponent of that fraction decides a shift, a bitwise
 * long division gives the significant bits, and the remainder decides the rounding. A step that
 * would outgrow the fixed words ends the conversion without a result.
 */
#include "core/tuning/ExactNumberText.h"

#include <bit>
#include <cstdint>

namespace vantrel::session
{
namespace
{
constexpr std::size_t maxNumberBytes = 1100;
constexpr std::int64_t maxExponentValue = 2000;   // checked before each further exponent digit
constexpr std::int64_t minDecimalExponent = -1200;
constexpr std::int64_t maxDecimalExponent = 400;
constexpr std::int64_t minBinaryExponent = -1075; // below this even the rounding could not reach the smallest subnormal
constexpr std::int64_t maxBinaryExponent = 1023;
constexpr std::int64_t minNormalExponent = -1022;
constexpr std::size_t maxWords = 256;             // 8192 bits: the limits above never need more

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An unsigned integer of up to maxWords 32-bit words, least significant first, with no leading
// zero words. Every operation that would need one word more fails and leaves the value unusable.
struct BigInt
{
    std::uint32_t word[maxWords] = {};
    std::size_t size = 0;

    bool isZero() const noexcept { return size == 0; }

    std::int64_t bitLength() const noexcept
    {
        if (size == 0)
            return 0;
        // Relies on the top word not being zero: 2^32 has two words with 1 on top, which gives 32
        // + 1 = 33 bits.
        return static_cast<std::int64_t> (32 * (size - 1)) + std::bit_width (word[size - 1]);
    }

    // this = this * factor + addend
    bool multiplyAdd (std::uint32_t factor, std::uint32_t addend) noexcept
    {
        // The largest product plus the largest carry still fits 64 bits. The factor must be at
        // least 1, since 0 would leave leading zero words behind.
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size; ++i)
        {
            const std::uint64_t v = static_cast<std::uint64_t> (word[i]) * factor + carry;
            word[i] = static_cast<std::uint32_t> (v);
            carry = v >> 32;
        }
        if (carry != 0)
        {
            if (size == maxWords)
                return false;
            word[size++] = static_cast<std::uint32_t> (carry);
        }
        return true;
    }

    bool multiplyByPowerOfTen (std::int64_t exponent) noexcept
    {
        // 10^9 is the largest power of ten that fits a word, so an exponent of 20 takes two such
        // steps and then one multiplication by 100.
        for (; exponent >= 9; exponent -= 9)
            if (! multiplyAdd (1000000000u, 0))
                return false;
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent)
            rest *= 10;
        return multiplyAdd (rest, 0);
    }

    bool shiftLeft (std::int64_t bits) noexcept
    {
        if (size == 0 || bits == 0)
            return true;
        const auto wordShift = static_cast<std::size_t> (bits / 32);
        const auto bitShift = static_cast<unsigned> (bits % 32);
        // A shift by 32 is undefined for a 32-bit word, so whole-word shifts are handled apart
        // here and in the loop.
        const std::uint32_t top = bitShift == 0 ? 0 : word[size - 1] >> (32 - bitShift);
        const std::size_t newSize = size + wordShift + (top != 0 ? 1 : 0);
        if (newSize > maxWords)
            return false;
        if (top != 0)
            word[newSize - 1] = top;
        // Runs from the top word down because source and target overlap; going upwards would
        // overwrite words that are still to be read.
        for (std::size_t i = size; i-- > 0;)
        {
            std::uint32_t v = word[i] << bitShift;
            if (bitShift != 0 && i > 0)
                v |= word[i - 1] >> (32 - bitShift);
            word[i + wordShift] = v;
        }
        for (std::size_t i = 0; i < wordShift; ++i)
            word[i] = 0;
        size = newSize;
        return true;
    }

    void shiftRightOne() noexcept
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            word[i] >>= 1;
            if (i + 1 < size)
                word[i] |= word[i + 1] << 31;
        }
        trim();
    }

    // this -= other, for other <= this
    void subtract (const BigInt& other) noexcept
    {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < size; ++i)
        {
            // The operand plus borrow can reach 2^32, which is why it is held in 64 bits.
            const std::uint64_t o = (i < other.size ? other.word[i] : 0u) + borrow;
            const std::uint64_t w = word[i];
            word[i] = static_cast<std::uint32_t> (w - o);
            borrow = w < o ? 1 : 0;
        }
        trim();
    }

    void trim() noexcept
    {
        while (size > 0 && word[size - 1] == 0)
            --size;
    }

    static int compare (const BigInt& a, const BigInt& b) noexcept
    {
        // Sizes can decide the order because neither number has leading zero words; that is why
        // the subtraction and the right shift end with a trim.
        if (a.size != b.size)
            return a.size < b.size ? -1 : 1;
        for (std::size_t i = a.size; i-- > 0;)
            if (a.word[i] != b.word[i])
                return a.word[i] < b.word[i] ? -1 : 1;
        return 0;
    }
};

// Digits go in nine at a time, each group one multiply-add over the whole number.
struct DigitFeed
{
    BigInt& target;
    std::uint32_t group = 0;
    std::uint32_t scale = 1;

    bool add (char digit) noexcept
    {
        group = group * 10 + static_cast<std::uint32_t> (digit - '0');
        scale *= 10;
        return scale == 1000000000u ? flush() : true;
    }

    // The caller must flush once more after the last digit, or an unfinished group is lost. A
    // scale of 1 means nothing is pending, as after exactly nine digits.
    bool flush() noexcept
    {
        const bool ok = scale == 1 || target.multiplyAdd (scale, group);
        group = 0;
        scale = 1;
        return ok;
    }
};

double fromBits (std::uint64_t bits) noexcept { return std::bit_cast<double> (bits); }
} // namespace

NumberTextScan scanNumberText (std::string_view text) noexcept
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && isBlank (text[i]))
        ++i;
    const std::size_t start = i;
    // Reads the current position by reference, so a failed scan still reports where it stopped:
    // "-" ends at 1 and is not valid.
    auto result = [&] (bool complete) {
        NumberTextScan scan;
        scan.number = text.substr (start, i - start);
        scan.end = i;
        scan.valid = complete && i - start <= maxNumberBytes;
        return scan;
    };
    auto skipDigits = [&] {
        while (i < n && isDigit (text[i]))
            ++i;
    };

    if (i < n && text[i] == '-')
        ++i;
    if (i >= n || ! isDigit (text[i]))
        return result (false);
    if (text[i] == '0')
        ++i;
    else
        skipDigits();
    if (i < n && text[i] == '.')
    {
        ++i;
        // A point without a digit after it makes the whole number invalid; "1." does not fall back
        // to "1". The exponent below follows the same rule.
        if (i >= n || ! isDigit (text[i]))
            return result (false);
        skipDigits();
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || ! isDigit (text[i]))
            return result (false);
        skipDigits();
    }
    return result (true);
}

std::optional<double> numberTextToDouble (std::string_view number) noexcept
{
    // The conversion relies on the syntax and on the length limit, which bounds every big number
    // below, so a slice that is not exactly one valid number is refused instead of read.
    const NumberTextScan scan = scanNumberText (number);
    // The scan skips leading blanks and stops at trailing bytes, so either makes the found slice
    // shorter than the input.
    if (! scan.valid || scan.number.size() != number.size())
        return std::nullopt;

    const bool negative = number[0] == '-';
    BigInt numerator;
    DigitFeed feed { numerator };
    std::int64_t exponent = 0;
    std::size_t i = negative ? 1 : 0;
    bool fraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i)
    {
        if (number[i] == '.')
        {
            fraction = true;
            continue;
        }
        if (! feed.add (number[i]))
            return std::nullopt;
        // Each fraction digit lowers the exponent by one, as the digits are read as one integer:
        // "12.5e-1" becomes 125 with exponent -1, and then -2 after the exponent part.
        if (fraction)
            --exponent;
    }
    if (! feed.flush())
        return std::nullopt;
    if (i < number.size())
    {
        ++i;
        const bool negativeExponent = number[i] == '-';
        if (number[i] == '+' || number[i] == '-')
            ++i;
        std::int64_t v = 0;
        for (; i < number.size(); ++i)
        {
            // Checked before each digit, so v cannot overflow however many digits follow.
            if (v > maxExponentValue)
                return std::nullopt;
            v = v * 10 + (number[i] - '0');
        }
        exponent += negativeExponent ? -v : v;
    }

    const std::uint64_t sign = negative ? 1ull << 63 : 0;
    // Zero has no leading bit to normalise, so it leaves before the bit lengths are used; the sign
    // bit is kept, so "-0" gives -0.0.
    if (numerator.isZero())
        return fromBits (sign);
    if (exponent < minDecimalExponent || exponent > maxDecimalExponent)
        return std::nullopt;

    BigInt denominator;
    denominator.word[0] = 1;
    denominator.size = 1;
    if (exponent >= 0 ? ! numerator.multiplyByPowerOfTen (exponent) : ! denominator.multiplyByPowerOfTen (-exponent))
        return std::nullopt;

    // The binary exponent j of the value: 2^j <= numerator / denominator < 2^(j + 1).
    std::int64_t j = numerator.bitLength() - denominator.bitLength();
    {
        // The difference of bit lengths is either right or one too high, and one comparison
        // settles it. For 1/10 it is 1 - 4 = -3; 1 shifted by 3 is 8, below 10, so j becomes -4,
        // and 0.1 lies between 1/16 and 1/8.
        BigInt shifted = j >= 0 ? denominator : numerator;
        if (! shifted.shiftLeft (j >= 0 ? j : -j))
            return std::nullopt;
        const bool below = j >= 0 ? BigInt::compare (numerator, shifted) < 0 : BigInt::compare (shifted, denominator) < 0;
        if (below)
            --j;
    }
    if (j < minBinaryExponent || j > maxBinaryExponent)
        return std::nullopt;

    // Scale so that the quotient holds the 53 significant bits (fewer for a subnormal).
    const std::int64_t s = j < minNormalExponent ? 1074 : 52 - j;
    // For a normal value the shift puts the quotient between 2^52 and 2^53. A subnormal has the
    // fixed unit 2^-1074, so its shift does not follow j.
    if (s >= 0 ? ! numerator.shiftLeft (s) : ! denominator.shiftLeft (-s))
        return std::nullopt;

    BigInt step = denominator;
    if (! step.shiftLeft (53))
        return std::nullopt;
    std::uint64_t quotient = 0;
    // Long division in binary: the denominator is tried at each power of two, and what is left in
    // the numerator is the remainder that the rounding needs.
    for (int b = 53; b >= 0; --b)
    {
        if (BigInt::compare (numerator, step) >= 0)
        {
            numerator.subtract (step);
            quotient |= 1ull << b;
        }
        step.shiftRightOne();
    }

    // Round to nearest, ties to even: compare twice the remainder with the denominator.
    BigInt twice = numerator;
    if (! twice.shiftLeft (1))
        return std::nullopt;
    const int half = BigInt::compare (twice, denominator);
    // 9007199254740993 gives the quotient 2^52 with a remainder of exactly half; that quotient is
    // even, so it stays and the result is 9007199254740992.
    if (half > 0 || (half == 0 && (quotient & 1) != 0))
        ++quotient;

    // A subnormal has exponent field 0, so the quotient is the bit pattern itself. If rounding
    // carried it to 2^52, the same bits read as the smallest normal number.
    if (j < minNormalExponent)
        return fromBits (sign | quotient);
    // Rounding up 53 one bits gives 2^53, which needs one bit too many; halving it loses nothing,
    // and a value pushed past the largest exponent is refused instead of becoming infinity.
    if (quotient == 1ull << 53)
    {
        quotient >>= 1;
        ++j;
        if (j > maxBinaryExponent)
            return std::nullopt;
    }
    const auto biased = static_cast<std::uint64_t> (j + 1023);
    // The leading one bit is implied by the format and masked away. For the text "1", j is 0, the
    // exponent field 1023 and the fraction 0.
    return fromBits (sign | (biased << 52) | (quotient & ((1ull << 52) - 1)));
}

std::optional<double> numberOfText (std::string_view text) noexcept
{
    const NumberTextScan scan = scanNumberText (text);
    // Blanks may lead but not follow: " 1" passes, while "1 " ends one byte early and is refused.
    if (! scan.valid || scan.end != text.size())
        return std::nullopt;
    return numberTextToDouble (scan.number);
}
} // namespace vantrel::session
