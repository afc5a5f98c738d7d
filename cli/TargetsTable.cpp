/*
 * Lays out the streaming services as a text table and turns policy kinds into text.
 * printTargetsTable takes the numbers of a row from the service itself and gets the last column by
 * passing what the policy describes to policyWords. policyKey gives a short fixed word for the
 * same kinds and plays no part in the table.
 */
#include "cli/TargetsTable.h"

#include "cli/TextLayout.h"
#include "core/messages/NumberFormat.h"

namespace tamblet::cli
{
namespace
{
using vantrel::session::formatFixed;

} // namespace

void printTargetsTable (std::ostream& stream, const std::vector<StreamingService>& services)
{
    // The widths 15, 7 and 11 are repeated in the row output below; change both together or the
    // headings drift off their columns.
    stream << "  " << leftAligned ("Service", 15) << rightAligned ("Target", 7) << rightAligned ("Master TP", 11)
           << "   A quieter track\n";
    for (const auto& service : services)
    {
        // The column shows the target row's ceiling; the words, the one the policy works to.
        std::string words;
        // A service may come without a policy; its row is still printed, with the last column left
        // blank.
        if (service.policy != nullptr)
        {
            const auto [kind, ceiling] = service.policy->describe();
            words = policyWords (kind, ceiling);
        }
        stream << "  " << leftAligned (service.name, 15) << rightAligned (formatFixed (service.row.lufs, 1), 7)
               << rightAligned (formatFixed (service.row.tp, 1), 11) << "   " << words << '\n';
    }
    stream << "\nEvery service turns a louder track down to its target (LUFS, integrated).\n"
           << "Master TP: the true-peak ceiling (dBTP) to master to for the service.\n";
}

std::string policyWords (PolicyKind kind, double ceiling)
{
    switch (kind)
    {
        case PolicyKind::withinHeadroom:
            return "raised only until its true peak reaches " + formatFixed (ceiling, 1) + " dBTP, no limiter";
        case PolicyKind::withLimiter:
            return "raised all the way; a limiter at about " + formatFixed (ceiling, 1) + " dB takes the peaks";
        case PolicyKind::never:
            return "never raised: it plays quieter";
        case PolicyKind::unknown:
            return "not measured whether it is raised";
    }
    return {};
}

std::string policyKey (PolicyKind kind)
{
    switch (kind)
    {
        case PolicyKind::withinHeadroom: return "within_headroom";
        case PolicyKind::withLimiter: return "with_limiter";
        case PolicyKind::never: return "never";
        // Shares the final return with values outside the enumeration, so the result is never
        // empty.
        case PolicyKind::unknown: break;
    }
    return "unknown";
}
} // namespace tamblet::cli
