#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tamblet::dorvel
{
/** One JSON value whose objects keep their members in the order they were added, so that every
    key order written out is the order the code built. Integers and other numbers are kept apart,
    so that an integer is written without decimals. */
class JsonValue
{
public:
    using Array = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Object = std::vector<Member>;

    enum class Type { null, boolean, integer, number, string, array, object };

    /** JSON null. */
    JsonValue() = default;
    /** JSON null. */
    JsonValue (std::nullptr_t) {}
    /** A boolean. */
    JsonValue (bool b) : value (b) {}
    /** An integer. */
    JsonValue (int i) : value (static_cast<std::int64_t> (i)) {}
    /** An integer. */
    JsonValue (std::int64_t i) : value (i) {}
    /** A number that is written with decimals when it has any. */
    JsonValue (double d) : value (d) {}
    /** A UTF-8 string. */
    JsonValue (std::string s) : value (std::move (s)) {}
    /** A UTF-8 string. */
    JsonValue (const char* s) : value (std::string (s)) {}
    /** An array. */
    JsonValue (Array a) : value (std::move (a)) {}
    /** An object with its members in this order. */
    JsonValue (Object o) : value (std::move (o)) {}

    /** The kind of value held. */
    Type type() const noexcept { return static_cast<Type> (value.index()); }

    bool isNull() const noexcept { return type() == Type::null; }
    bool isBool() const noexcept { return type() == Type::boolean; }
    /** True for an integer only. */
    bool isInteger() const noexcept { return type() == Type::integer; }
    /** True for an integer or any other number. */
    bool isNumber() const noexcept { return type() == Type::integer || type() == Type::number; }
    bool isString() const noexcept { return type() == Type::string; }
    bool isArray() const noexcept { return type() == Type::array; }
    bool isObject() const noexcept { return type() == Type::object; }

    /** The boolean; false for any other kind. */
    bool asBool() const noexcept { return isBool() && std::get<bool> (value); }
    /** The number as a double; 0 for any other kind. */
    double asDouble() const noexcept
    {
        if (isInteger())
            return static_cast<double> (std::get<std::int64_t> (value));
        return type() == Type::number ? std::get<double> (value) : 0.0;
    }
    /** The integer; 0 for any other kind (a non-integral number included). */
    std::int64_t asInt64() const noexcept { return isInteger() ? std::get<std::int64_t> (value) : 0; }
    /** The string; empty for any other kind. */
    const std::string& asString() const noexcept { return isString() ? std::get<std::string> (value) : emptyString(); }
    /** The elements; empty for any other kind. */
    const Array& asArray() const noexcept { return isArray() ? std::get<Array> (value) : emptyArray(); }
    /** The members in order; empty for any other kind. */
    const Object& asObject() const noexcept { return isObject() ? std::get<Object> (value) : emptyObject(); }

    /** The first member of that name, or null when there is none or this is not an object. */
    const JsonValue* find (const std::string& key) const noexcept
    {
        for (const auto& member : asObject())
            if (member.first == key)
                return &member.second;
        return nullptr;
    }

    /** Appends an element; a value that is not an array becomes an empty one first. */
    void push (JsonValue element)
    {
        if (! isArray())
            value = Array {};
        std::get<Array> (value).push_back (std::move (element));
    }

    /** Appends a member; a value that is not an object becomes an empty one first. */
    void add (std::string key, JsonValue member)
    {
        if (! isObject())
            value = Object {};
        std::get<Object> (value).emplace_back (std::move (key), std::move (member));
    }

    /** Same kind and same contents, member order included; an integer equals no double. */
    bool operator== (const JsonValue& other) const { return value == other.value; }

private:
    static const std::string& emptyString() noexcept { static const std::string s; return s; }
    static const Array& emptyArray() noexcept { static const Array a; return a; }
    static const Object& emptyObject() noexcept { static const Object o; return o; }

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> value;
};

/** A JSON object with the members in the order given. */
inline JsonValue jsonObject (JsonValue::Object members) { return JsonValue (std::move (members)); }
} // namespace tamblet::dorvel
