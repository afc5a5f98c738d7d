#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tamblet::mcp
{
class Json;

/** The members of a JSON object in the order they were set: the order on the wire. */
using JsonMembers = std::vector<std::pair<std::string, Json>>;

/** One JSON value of the MCP wire: void (no value at all), null, a boolean, an integer, a
    floating number, a UTF-8 string, an array or an object whose members keep their order.
    Void stands for "not given" (an absent member reads as void) and is written as null. */
class Json
{
public:
    enum class Type { none, null, boolean, integer, number, string, array, object };

    /** Void: no value. */
    Json() = default;
    /** JSON null. */
    Json (std::nullptr_t) : value (nullptr) {}
    /** A boolean. */
    Json (bool b) : value (b) {}
    /** An integer, held exactly (up to 64 bits). */
    template <std::integral T>
        requires (! std::same_as<T, bool>)
    Json (T i) : value (static_cast<std::int64_t> (i)) {}
    /** A floating number; written with at most two decimals, a non-finite one as null. */
    Json (double d) : value (d) {}
    /** A string of UTF-8 text. */
    Json (std::string s) : value (std::move (s)) {}
    Json (std::string_view s) : value (std::string (s)) {}
    Json (const char* s) : value (std::string (s != nullptr ? s : "")) {}

    /** An array of the given items. */
    static Json array (std::vector<Json> items = {});
    /** An object with the given members, in their order (a repeated name keeps its first place
        and its last value). */
    static Json object (JsonMembers members = {});

    Type type() const noexcept { return static_cast<Type> (value.index()); }
    bool isVoid() const noexcept { return type() == Type::none; }
    bool isNull() const noexcept { return type() == Type::null; }
    bool isBool() const noexcept { return type() == Type::boolean; }
    /** True for a number written without fraction or exponent that fits 64 bits. */
    bool isInteger() const noexcept { return type() == Type::integer; }
    /** True for a floating number only (not for an integer). */
    bool isDouble() const noexcept { return type() == Type::number; }
    /** True for an integer or a floating number. */
    bool isNumber() const noexcept { return isInteger() || isDouble(); }
    bool isString() const noexcept { return type() == Type::string; }
    bool isArray() const noexcept { return type() == Type::array; }
    bool isObject() const noexcept { return type() == Type::object; }

    /** The boolean; false for any other type. */
    bool asBool() const noexcept;
    /** The integer; a floating number truncated toward zero when it fits; 0 otherwise. */
    std::int64_t asInteger() const noexcept;
    /** The number as a double; 0 for any other type. */
    double asDouble() const noexcept;
    /** The string; an empty one for any other type. */
    const std::string& asString() const noexcept;
    /** The items of an array; none for any other type. */
    const std::vector<Json>& items() const noexcept;
    /** The members of an object in order; none for any other type. */
    const JsonMembers& members() const noexcept;

    /** The object member of that name, or void when there is none or this is no object. */
    const Json& operator[] (std::string_view name) const noexcept;
    /** The array item at that index, or void when out of range or this is no array. */
    const Json& operator[] (std::size_t index) const noexcept;
    /** True when this is an object with a member of that name. */
    bool has (std::string_view name) const noexcept;
    /** The number of array items or object members; 0 for any other type. */
    std::size_t size() const noexcept;

    /** Sets an object member: replaces the value of an existing name in its place, else appends
        it. A value of another type first becomes an empty object. */
    Json& set (std::string_view name, Json member);
    /** Appends an array item. A value of another type first becomes an empty array. */
    Json& push (Json item);

    /** Same type and same content, member order included; an integer never equals a double. */
    friend bool operator== (const Json& a, const Json& b) noexcept { return a.value == b.value; }

private:
    std::variant<std::monostate, std::nullptr_t, bool, std::int64_t, double, std::string, std::vector<Json>, JsonMembers>
        value;
};

/** Builds a JSON object from (name, value) pairs, in their order: every key order is fixed by
    the code that writes it. */
Json jsonObject (JsonMembers members);
} // namespace tamblet::mcp
