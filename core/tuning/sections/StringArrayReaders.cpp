/*
 * Reads a list of strings from a table and reports repeated entries, naming a faulty element by
 * its index in the path. The two readers are separate steps: readStringArray fills the vector, and
 * refuseDuplicates then goes back to the same key's array for the positions of the repeats.
 */
#include "core/tuning/sections/StringArrayReaders.h"

#include <algorithm>

namespace vantrel::session::config
{
namespace
{
std::string elementPath (const Binder& binder, std::string_view key, std::size_t index)
{
    std::string path = binder.pathOf (key);
    path += '[';
    appendDecimalDigits (path, index);
    path += ']';
    return path;
}
} // namespace

bool readStringArray (Binder& binder, std::string_view key, std::vector<std::string>& out, bool optional)
{
    const Value* value = binder.take (key, optional);
    // An optional key that is absent also ends here, so a false result alone does not mean that a
    // problem was reported.
    if (value == nullptr)
        return false;
    if (value->kind != ValueKind::Array)
    {
        binder.report (BinderProblemKind::WrongType, binder.pathOf (key), value->position);
        return false;
    }
    // The texts are gathered apart and moved to out only after the loop, so a wrong element at
    // index 3 leaves out as it was.
    std::vector<std::string> texts;
    texts.reserve (value->array.size());
    for (std::size_t i = 0; i < value->array.size(); ++i)
    {
        const Value& element = value->array[i];
        if (element.kind != ValueKind::String)
        {
            binder.report (BinderProblemKind::WrongType, elementPath (binder, key, i), element.position);
            return false;
        }
        texts.push_back (element.text);
    }
    out = std::move (texts);
    return true;
}

void refuseDuplicates (Binder& binder, std::string_view key, const std::vector<std::string>& texts)
{
    const Entry* entry = binder.table().entry (key);
    for (std::size_t i = 1; i < texts.size(); ++i)
    {
        // Only the i elements before this one are searched: for a, b, a, a the indexes 2 and 3 are
        // reported and index 0 is not.
        if (std::find (texts.begin(), texts.begin() + static_cast<std::ptrdiff_t> (i), texts[i]) == texts.begin() + static_cast<std::ptrdiff_t> (i))
            continue;
        // The texts normally come from the key's own array; a shorter or absent array falls
        // back to the key's value, then to the table.
        Position position = binder.table().position;
        if (entry != nullptr)
            position = entry->value.kind == ValueKind::Array && i < entry->value.array.size() ? entry->value.array[i].position : entry->value.position;
        binder.report (BinderProblemKind::Refused, elementPath (binder, key, i), position, static_cast<std::int32_t> (RefusalReason::Duplicate));
    }
}
} // namespace vantrel::session::config
