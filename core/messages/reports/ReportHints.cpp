#include "core/messages/reports/ReportHints.h"

#include "core/measure/UnmasteredKind.h"
#include "core/messages/NumberFormat.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// Shorter than one 400 ms gating block: the gated loudness cannot exist at all.
constexpr double shortestGatedSeconds = 0.4;
constexpr std::string_view hintLead = "Looks like an unmastered mix: ";
} // namespace

std::string noVerdictReason (const tamblet::LoudnessReport& report)
{
    if (report.integratedLufs.has_value())
        return {};
    if (report.seconds < shortestGatedSeconds)
        return "the file is shorter than 0.4 s";
    return "the file is silent or quieter than -70 LUFS";
}

std::string unmasteredHint (const tamblet::LoudnessReport& report)
{
    std::string hint (hintLead);
    // The kinds are only given with the readings they name; value_or keeps a hand-made report safe.
    switch (tamblet::unmasteredKind (report))
    {
        case tamblet::UnmasteredKind::quiet:
            return hint + "it is at " + formatFixed (report.integratedLufs.value_or (0.0), 1) + " LUFS.";
        case tamblet::UnmasteredKind::peaksOver:
        {
            // A peak too large for a number (samples near the float's limit) has no figure to give.
            const double peak = report.truePeakDbtp.value_or (0.0);
            if (! std::isfinite (peak))
                return hint + "peaks far over full scale, no limiter.";
            return hint + "peaks at +" + formatFixed (peak, 1) + " dBTP, no limiter.";
        }
        case tamblet::UnmasteredKind::clipped:
            return hint + "it clips in " + std::to_string (report.clipRuns) + " places.";
        case tamblet::UnmasteredKind::none:
            break;
    }
    return {};
}
} // namespace vantrel::session
