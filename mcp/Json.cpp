/*
 * Builds, reads and changes JSON values held in one variant. Reading never fails: a wrong type, an
 * unknown name or an index out of range yields a neutral value, so lookups can be chained without
 * tests. Writing converts instead: set and push replace a value of another type by an empty
 * container first.
 */
#include "mcp/Json.h"

#include <cmath>
#include <unordered_map>

namespace tamblet::mcp
{
namespace
{
// The accessors return references, so their fallbacks need storage that outlives the call; these
// constants are shared by all values.
const Json voidValue;
const std::string emptyText;
const std::vector<Json> noItems;
const JsonMembers noMembers;
} // namespace

Json Json::array (std::vector<Json> items)
{
    Json j;
    j.value = std::move (items);
    return j;
}

// For a: 1, b: 2, a: 3 the result is a: 3, b: 2.
Json Json::object (JsonMembers members)
{
    // An index of the names keeps a hostile line with many members linear, not quadratic.
    std::unordered_map<std::string, std::size_t> index;
    JsonMembers kept;
    kept.reserve (members.size());
    for (auto& [name, member] : members)
    {
        // kept.size() is the place a new member is about to take; for a known name, try_emplace
        // leaves the stored place unchanged.
        const auto [where, fresh] = index.try_emplace (name, kept.size());
        if (fresh)
            kept.emplace_back (std::move (name), std::move (member));
        else
            kept[where->second].second = std::move (member);
    }
    Json j;
    j.value = std::move (kept);
    return j;
}

bool Json::asBool() const noexcept
{
    const auto* b = std::get_if<bool> (&value);
    return b != nullptr && *b;
}

// Truncates, so -2.7 gives -2, and 1e19 gives 0.
std::int64_t Json::asInteger() const noexcept
{
    if (const auto* i = std::get_if<std::int64_t> (&value))
        return *i;
    if (const auto* d = std::get_if<double> (&value))
        // The bounds keep the conversion defined: a double outside them has no 64-bit value.
        if (std::isfinite (*d) && *d > -9.2e18 && *d < 9.2e18)
            return static_cast<std::int64_t> (*d);
    return 0;
}

// Integers beyond 2^53 may be rounded, as a double cannot hold them all.
double Json::asDouble() const noexcept
{
    if (const auto* d = std::get_if<double> (&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t> (&value))
        return static_cast<double> (*i);
    return 0.0;
}

const std::string& Json::asString() const noexcept
{
    const auto* s = std::get_if<std::string> (&value);
    return s != nullptr ? *s : emptyText;
}

const std::vector<Json>& Json::items() const noexcept
{
    const auto* a = std::get_if<std::vector<Json>> (&value);
    return a != nullptr ? *a : noItems;
}

const JsonMembers& Json::members() const noexcept
{
    const auto* o = std::get_if<JsonMembers> (&value);
    return o != nullptr ? *o : noMembers;
}

// Searches in order, so the cost grows with the number of members. The reference lasts only until
// the object is changed.
const Json& Json::operator[] (std::string_view name) const noexcept
{
    for (const auto& [key, member] : members())
        if (key == name)
            return member;
    return voidValue;
}

const Json& Json::operator[] (std::size_t index) const noexcept
{
    const auto& a = items();
    return index < a.size() ? a[index] : voidValue;
}

bool Json::has (std::string_view name) const noexcept
{
    for (const auto& member : members())
        if (member.first == name)
            return true;
    return false;
}

// Scalars fall through to members(), which is empty for them.
std::size_t Json::size() const noexcept
{
    if (isArray())
        return items().size();
    return members().size();
}

Json& Json::set (std::string_view name, Json member)
{
    // Discards the old content. Without this, std::get would throw on another type.
    if (! isObject())
        value = JsonMembers {};
    auto& o = std::get<JsonMembers> (value);
    for (auto& [key, existing] : o)
        if (key == name)
        {
            existing = std::move (member);
            return *this;
        }
    o.emplace_back (std::string (name), std::move (member));
    return *this;
}

// Returns the value itself, so calls can be chained.
Json& Json::push (Json item)
{
    if (! isArray())
        value = std::vector<Json> {};
    std::get<std::vector<Json>> (value).push_back (std::move (item));
    return *this;
}

Json jsonObject (JsonMembers members)
{
    return Json::object (std::move (members));
}
} // namespace tamblet::mcp
