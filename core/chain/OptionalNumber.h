#pragma once

namespace vantrel::session
{
/** A number that may be absent: a value followed by its present flag. */
struct OptionalNumber
{
    double value = 0.0;
    bool present = false;
};
} // namespace vantrel::session
