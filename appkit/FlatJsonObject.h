#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::appkit::detail
{
/** A JSON object whose values are all plain (strings, numbers, true, false, null), read strictly:
    the one form the maker's site answers an update check with. A reply of another form, or one
    that bends the JSON grammar anywhere, is not read at all. */
struct FlatJsonObject
{
    /** What a member's value is. */
    enum class Kind
    {
        string,
        integer, ///< a number without fraction or exponent, within ±(2^53 - 1)
        number,  ///< a number with a fraction or an exponent; its value is not kept
        boolean,
        null
    };

    /** One member: its key and its value. */
    struct Member
    {
        std::string key;
        Kind kind = Kind::null;
        /** The string's value, decoded into UTF-8 (no zero code point in it). */
        std::string text;
        /** The integer's value. */
        std::int64_t integer = 0;
        /** The boolean's value. */
        bool boolean = false;
    };

    /** The members in the order of the text; no key twice. */
    std::vector<Member> members;

    /** The member of that key, or null. */
    const Member* find (std::string_view key) const noexcept;
};

/** The object the text holds, blanks (space, tab, CR, LF) allowed around it; nothing when the text
    is anything else: not one object, more than `mostMembers` members, a key twice, an object or
    array as a value, a string with a raw control character, ill-formed UTF-8, an unknown escape,
    an unpaired surrogate or \u0000, a number against the JSON grammar or an integer past 2^53 - 1. */
std::optional<FlatJsonObject> readFlatJsonObject (std::string_view text, std::size_t mostMembers);
} // namespace vantrel::appkit::detail
