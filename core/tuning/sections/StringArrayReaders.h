#pragma once

#include "core/tuning/Binder.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
/** An Array of Strings, copied in order; true when every element was a string. Absent gives
    Missing unless optional; another kind WrongType at the key; the first element that is not a
    string WrongType at its own path ("key[i]"), and then nothing is stored. */
bool readStringArray (Binder& binder, std::string_view key, std::vector<std::string>& out, bool optional);

/** Reports Refused Duplicate at "key[i]" for every element of texts that repeats an earlier one,
    each repeat once, at the position of that element of the key's array. */
void refuseDuplicates (Binder& binder, std::string_view key, const std::vector<std::string>& texts);
} // namespace vantrel::session::config
