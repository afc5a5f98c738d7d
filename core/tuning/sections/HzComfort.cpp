/*
 * Reads four frequencies from one comfort table, then checks them pairwise in rising order; a
 * fault in order is put on the upper key of the pair.
 */
#include "core/tuning/sections/HzComfort.h"

namespace vantrel::session::config
{
bool readHzComfort (Binder& binder, std::string_view key, HzComfort& out, const NumberBounds& bounds)
{
    return binder.readSection (key, false, [&out, &bounds] (Binder& comfort) {
        const bool hasWarningLow = comfort.readNumber ("warningLowHz", out.warningLowHz, bounds);
        const bool hasLow = comfort.readNumber ("lowHz", out.lowHz, bounds);
        const bool hasHigh = comfort.readNumber ("highHz", out.highHz, bounds);
        const bool hasWarningHigh = comfort.readNumber ("warningHighHz", out.warningHighHz, bounds);
        // A warning end may meet its comfort end, but the comfort zone itself needs width: 30, 30,
        // 80, 80 passes, while lowHz and highHz both at 30 are refused.
        if (hasWarningLow && hasLow && out.warningLowHz > out.lowHz)
            comfort.refuse ("lowHz", RefusalReason::OutOfOrder);
        if (hasLow && hasHigh && ! (out.highHz > out.lowHz))
            comfort.refuse ("highHz", RefusalReason::OutOfOrder);
        if (hasHigh && hasWarningHigh && out.highHz > out.warningHighHz)
            comfort.refuse ("warningHighHz", RefusalReason::OutOfOrder);
    });
}
} // namespace vantrel::session::config
