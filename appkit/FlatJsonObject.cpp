/*
 * Reads one flat JSON object in a single forward pass and gives up at the first deviation.
 * `object` loops over the members, taking keys with `string` and values with `value`, which picks
 * `string`, `number` or a literal word by the next character. They share the cursor `at`; the
 * token readers skip no blanks themselves, so `object` does it between tokens. A failure travels
 * up as false or an empty optional, and the partly filled result is dropped.
 */
#include "appkit/FlatJsonObject.h"

#include "core/numeric/HexValue.h"
#include "core/numeric/Utf8.h"

namespace vantrel::appkit::detail
{
namespace
{
// The largest integer a double, and so any JSON reader, holds exactly.
constexpr std::uint64_t largestExactInteger = (std::uint64_t { 1 } << 53) - 1;

/** One pass over the text, failing at the first thing that is not strict JSON. */
class Reader
{
public:
    // Keeps a view and no copy, so the text must outlive the reader.
    explicit Reader (std::string_view text) noexcept : in (text) {}

    std::optional<FlatJsonObject> object (std::size_t mostMembers)
    {
        skipBlanks();
        if (! take ('{'))
            return std::nullopt;

        FlatJsonObject result;
        skipBlanks();
        if (! take ('}'))
        {
            for (;;)
            {
                // Checked before a member is read: with a limit of 2, a third member fails even if
                // it is well formed, while "{}" passes at a limit of 0.
                if (result.members.size() == mostMembers)
                    return std::nullopt;

                FlatJsonObject::Member member;
                skipBlanks();
                auto key = string();
                if (! key || result.find (*key) != nullptr)
                    return std::nullopt;
                member.key = std::move (*key);

                skipBlanks();
                if (! take (':'))
                    return std::nullopt;
                skipBlanks();
                if (! value (member))
                    return std::nullopt;
                result.members.push_back (std::move (member));

                skipBlanks();
                if (take ('}'))
                    break;
                // After a comma the loop demands another key, so a trailing comma as in {"a":1,}
                // fails.
                if (! take (','))
                    return std::nullopt;
            }
        }

        skipBlanks();
        if (at != in.size())
            return std::nullopt;
        return result;
    }

private:
    bool more() const noexcept { return at < in.size(); }
    // The zero returned at the end of the text matches no token, so callers need no end check of
    // their own.
    char peek() const noexcept { return more() ? in[at] : '\0'; }

    bool take (char c) noexcept
    {
        if (! more() || in[at] != c)
            return false;
        ++at;
        return true;
    }

    bool takeWord (std::string_view word) noexcept
    {
        // Near the end `substr` gives a shorter piece, which compares unequal; the cursor then
        // stays where it was.
        if (in.substr (at, word.size()) != word)
            return false;
        at += word.size();
        return true;
    }

    void skipBlanks() noexcept
    {
        while (more() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\r' || in[at] == '\n'))
            ++at;
    }

    /** The four hex digits after a "\u", or nothing. */
    std::optional<std::uint32_t> hexQuad() noexcept
    {
        // Tested up front so that the loop can read four characters without looking for the end
        // each time.
        if (in.size() - at < 4)
            return std::nullopt;
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = session::hexValue (in[at++]);
            if (digit < 0)
                return std::nullopt;
            // For "00e9" the unit goes 0, 0, 14, then 14 × 16 + 9 = 233.
            unit = unit * 16 + static_cast<std::uint32_t> (digit);
        }
        return unit;
    }

    /** The code point of the escape after a backslash, or nothing. */
    std::optional<std::uint32_t> escape() noexcept
    {
        if (! more())
            return std::nullopt;
        switch (in[at++])
        {
            case '"':  return U'"';
            case '\\': return U'\\';
            case '/':  return U'/';
            case 'b':  return U'\b';
            case 'f':  return U'\f';
            case 'n':  return U'\n';
            case 'r':  return U'\r';
            case 't':  return U'\t';
            case 'u':  break;
            default:   return std::nullopt;
        }

        const auto unit = hexQuad();
        // A low half may not come first. A raw zero byte already fails in `string` as a control
        // character, so refusing the escaped zero here keeps zero out of decoded text altogether.
        if (! unit || *unit == 0 || (*unit >= 0xDC00 && *unit <= 0xDFFF))
            return std::nullopt;
        if (*unit < 0xD800 || *unit > 0xDBFF)
            return unit;
        // A high surrogate is only half a code point: its low half must follow, escaped too.
        if (! takeWord ("\\u"))
            return std::nullopt;
        const auto low = hexQuad();
        if (! low || *low < 0xDC00 || *low > 0xDFFF)
            return std::nullopt;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }

    // Expects the cursor on the opening quote and leaves it just past the closing one.
    std::optional<std::string> string()
    {
        if (! take ('"'))
            return std::nullopt;
        std::string out;
        for (;;)
        {
            if (! more())
                return std::nullopt;
            // Where char is signed, bytes of multi-byte sequences would be negative and fail the
            // control character test below, hence the cast.
            const auto byte = static_cast<unsigned char> (in[at]);
            if (byte == '"')
            {
                ++at;
                return out;
            }
            if (byte < 0x20)
                return std::nullopt;
            if (byte == '\\')
            {
                ++at;
                const auto cp = escape();
                if (! cp)
                    return std::nullopt;
                session::appendUtf8 (out, *cp);
                continue;
            }
            const std::size_t length = session::utf8SequenceAt (in, at);
            if (length == 0)
                return std::nullopt;
            out.append (in.substr (at, length));
            at += length;
        }
    }

    // Demands at least one digit, which is what turns down "-", "1." and "1e".
    bool digits() noexcept
    {
        const std::size_t from = at;
        while (more() && in[at] >= '0' && in[at] <= '9')
            ++at;
        return at > from;
    }

    bool number (FlatJsonObject::Member& member) noexcept
    {
        const bool negative = take ('-');
        const std::size_t intFrom = at;
        if (take ('0'))
        {
            // JSON has no leading zeros: "0" stands alone before a fraction or an exponent.
            if (more() && peek() >= '0' && peek() <= '9')
                return false;
        }
        else if (! digits())
            return false;
        // The digits without the sign, which is applied at the end.
        const std::string_view whole = in.substr (intFrom, at - intFrom);

        bool integral = true;
        if (take ('.'))
        {
            integral = false;
            if (! digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++at;
            integral = false;
            // Takes one sign at most: in "1e+-5" the minus is left for `digits`, which fails.
            if (! take ('+'))
                take ('-');
            if (! digits())
                return false;
        }

        // The spelling decides, not the value: 1.0 and 1e3 are of kind `number`, and the integer
        // limit does not apply to them.
        if (! integral)
        {
            member.kind = FlatJsonObject::Kind::number;
            return true;
        }
        std::uint64_t magnitude = 0;
        for (char c : whole)
        {
            magnitude = magnitude * 10 + static_cast<std::uint64_t> (c - '0');
            // Tested after each digit, so the magnitude is at most 2^53 - 1 before the next
            // multiplication and cannot overflow 64 bits, however long the number.
            // 9007199254740991 passes and 9007199254740992 fails.
            if (magnitude > largestExactInteger)
                return false;
        }
        member.kind = FlatJsonObject::Kind::integer;
        // Converted to signed before negating, as an unsigned negation would wrap; "-0" becomes 0.
        member.integer = negative ? -static_cast<std::int64_t> (magnitude) : static_cast<std::int64_t> (magnitude);
        return true;
    }

    bool value (FlatJsonObject::Member& member)
    {
        switch (peek())
        {
            case '"':
            {
                auto text = string();
                if (! text)
                    return false;
                member.kind = FlatJsonObject::Kind::string;
                member.text = std::move (*text);
                return true;
            }
            case 't':
                // The kind is set before the word is checked, which does no harm as `object` drops
                // the member on failure. Only the word itself is matched here: "truex" fails
                // later, when `object` finds neither a comma nor a brace.
                member.kind = FlatJsonObject::Kind::boolean;
                member.boolean = true;
                return takeWord ("true");
            case 'f':
                member.kind = FlatJsonObject::Kind::boolean;
                member.boolean = false;
                return takeWord ("false");
            case 'n':
                member.kind = FlatJsonObject::Kind::null;
                return takeWord ("null");
            default:
                // Objects and arrays are no values of this form; a number is all that is left.
                return number (member);
        }
    }

    std::string_view in;
    std::size_t at = 0;
};
} // namespace

const FlatJsonObject::Member* FlatJsonObject::find (std::string_view key) const noexcept
{
    // A linear scan; the pointer returned leads into `members` and holds until that vector changes
    // or goes away.
    for (const auto& member : members)
        if (member.key == key)
            return &member;
    return nullptr;
}

std::optional<FlatJsonObject> readFlatJsonObject (std::string_view text, std::size_t mostMembers)
{
    return Reader (text).object (mostMembers);
}
} // namespace vantrel::appkit::detail
